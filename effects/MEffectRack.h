// The effect chain of the instrument's main output pair.
#pragma once

#include "engine/MParameterBlocks.h"

#include <cstdint>

class MEffectRack
{
public:
    MEffectRack();
    ~MEffectRack();

    /** Reads the stage settings from the block. Audio thread (the engine defers
        parameter changes to the start of its next block or event). */
    void configure (MInstrumentParams& params);
    /** Adapts sample-rate dependent state; never while the audio thread is inside the rack. */
    void prepare (double sampleRate);
    void setTempo (float tempoBpm, int32_t beatUnit);

    void processSample (float& left, float& right);
    /** The same chain over a run of frames, result identical to processSample per frame. */
    void processBlock (float* left, float* right, int numFrames);
};
