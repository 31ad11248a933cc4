// Instruments built in code for engine tests: memory or streaming voices, samples
// opened from real WAV files, and renders collected per channel.
#pragma once

#include "engine/MInstrument.h"
#include "engine/MSample.h"

#include <functional>
#include <string>
#include <vector>

namespace qsptest
{
struct EngineSetup
{
    bool streaming = false;
    bool sixteenBit = true;
    int streamBufferFrames = 44100;
    int polyphony = 32;
    float sampleRate = 44100.0f;
};

/** Sets the instrument's active and stored settings, rebuilds its voices and leaves
    it with one empty, active group. Streaming voices wait for their refills, so
    renders repeat exactly however fast the test runs. */
void setUp (MInstrument& instrument, const EngineSetup& setup);

/** Adds a sample of the WAV file to the group, as the instrument reader does:
    open, the stored block (edited by the caller), finalize, add. Null when the file
    does not open. */
MSample* addWavSample (MInstrument& instrument, MGroup& group, const std::string& wavPath,
                       const std::function<void (MSampleParams&)>& edit = {});

/** Plain settings for reading a voice's output directly: no envelope, full level
    whatever the velocity, centred. */
void flatVoice (MSampleParams& params);

using Channels = std::vector<std::vector<float>>;

/** Renders frames into channelCount channels in blocks of blockSize. */
Channels render (MInstrument& instrument, int frames, int channelCount = 2, int blockSize = 512);

/** Starts the sample on the first free voice of the instrument, as a note would. */
MVoice* startVoice (MInstrument& instrument, MSample* sample, int note, int velocity = 127);
} // namespace qsptest
