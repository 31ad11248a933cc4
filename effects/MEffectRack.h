// The effect chain of the instrument's main output pair, in this order:
// distortion, convolution, stereo delay, chorus, reverb. A stage that is off is
// skipped and its state left as it is; with every stage off the samples pass
// through untouched.
//
// Threads. configure and setTempo run on the audio thread only: the engine defers
// parameter changes to the start of its next block or event. prepare reallocates
// and clears; it runs only while the audio thread is outside the rack (under the
// processor's callback lock). Processing allocates nothing and takes no lock.
//
// processBlock and processSample. processBlock over n frames gives exactly the
// samples of n processSample calls, with one exception: the convolution stage's
// FFT rounding depends on how the frames are grouped into calls (the results
// agree to float rounding, about 1e-7 of full scale). Both of the engine's render
// paths therefore call processBlock, once per run of frames between two rack
// configure points, so that they agree bit for bit; processSample is the same as
// processBlock over one frame.
#pragma once

#include "effects/MAmpUnit.h"
#include "effects/MChorus.h"
#include "effects/MStereoDelay.h"
#include "engine/MParameterBlocks.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

class MEffectRack
{
public:
    /** Allocates every buffer (about 13 MB, mostly the delay lines). */
    MEffectRack();
    ~MEffectRack();

    /** Reads the stage settings from the block. One write back: with reverbOn 0 and
        reverbSend above 0 the reverb runs as a send, and the block's reverb fields
        are set to its settings (mix = reverbSend, damping 1, size 0.6, width 0.7). */
    void configure (MInstrumentParams& params);
    /** Adapts to the sample rate and clears the delay, chorus and reverb. A rate
        below 1 kHz, above 1 MHz or not finite is ignored. */
    void prepare (double sampleRate);
    /** Tempo and time-signature denominator for the delay's note divisions; they take
        effect with the next configure. */
    void setTempo (float tempoBpm, int32_t beatUnit) noexcept;

    void processSample (float& left, float& right) noexcept;
    void processBlock (float* left, float* right, int numFrames) noexcept;

private:
    void configureDelay (const MInstrumentParams& params) noexcept;

    juce::Reverb reverb;
    MStereoDelay delay;
    MAmpUnit driveLeft, driveRight, convolutionLeft, convolutionRight;
    MChorus chorus;
    double sampleRate = 48000.0;
    bool distortionOn = false;
    bool delayOn = false;
    bool chorusOn = false;
    bool reverbOn = false;
    bool convolutionOn = false;
    float tempoBpm = 120.0f;
    int32_t beatUnit = 4;
};
