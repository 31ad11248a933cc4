/*
 * Builds an instrument for a test, fills it with WAV samples and collects what it plays. setUp
 * comes first, since it rebuilds the voices that startVoice picks from and leaves the instrument
 * cleared with one active group. startVoice then claims a voice directly, without an event, and
 * render pulls the sound block by block into one vector per channel.
 */
#include "support/EngineFixture.h"
#include "engine/MInstrumentTestAccess.h"

#include <gtest/gtest.h>

namespace qsptest
{
void setUp (MInstrument& instrument, const EngineSetup& setup)
{
    auto& p = instrument.parameters();
    // The settings are written before allocateVoices runs, so the voices are rebuilt with them in
    // place.
    p.diskStreaming = p.diskStreamingSetting = setup.streaming ? 1 : 0;
    p.sixteenBit = p.sixteenBitSetting = setup.sixteenBit ? 1 : 0;
    p.streamBufferFrames = p.streamBufferFramesSetting = setup.streamBufferFrames;
    p.polyphony = p.polyphonySetting = setup.polyphony;
    testAccess (instrument).waitForRefills() = true;
    instrument.setSampleRate (setup.sampleRate);
    instrument.allocateVoices();
    instrument.clear();
    instrument.activateGroup (instrument.addGroup ("Test Group"));
    instrument.updateParameters();
    testAccess (instrument).applyPendingUpdates();
}

MSample* addWavSample (MInstrument& instrument, MGroup& group, const std::string& wavPath,
                       const std::function<void (MSampleParams&)>& edit)
{
    auto sample = std::make_unique<MSample> (instrument);
    if (! sample->open (wavPath, nullptr, 0))
        return nullptr;
    // The edit runs between open and finalize, so finalize sees the edited block. An empty
    // function is skipped because calling one throws.
    if (edit)
        edit (sample->params);
    sample->finalize();
    // The unique_ptr frees the sample when open fails. From here it lets go, so that the sample
    // outlives this function in the group.
    auto* raw = sample.release();
    group.addSample (raw);
    return raw;
}

void flatVoice (MSampleParams& params)
{
    params.attackMs = 0.0f;
    params.decayMs = 0.0f;
    params.sustainDb = 0.0f;
    params.releaseMs = 100.0f;
    params.ignoreVelocity = 1;
    params.gainDb = 0.0f;
    params.pan = 0.0f;
    params.rootKey = 60;
    params.lowKey = 0;
    params.highKey = 127;
    params.lowVelocity = 0;
    params.highVelocity = 127;
}

Channels render (MInstrument& instrument, int frames, int channelCount, int blockSize)
{
    Channels out ((size_t) channelCount, std::vector<float> ((size_t) frames, 0.0f));
    std::vector<std::vector<float>> block ((size_t) channelCount, std::vector<float> ((size_t) blockSize));
    std::vector<float*> pointers;
    for (auto& channel : block)
        pointers.push_back (channel.data());

    // The last block may be shorter: 1000 frames in blocks of 512 render as 512 and then 488.
    // blockSize must be above zero, or done would not advance.
    for (int done = 0; done < frames; done += blockSize)
    {
        const int n = std::min (blockSize, frames - done);
        instrument.render (pointers.data(), channelCount, n);
        for (int c = 0; c < channelCount; ++c)
            std::copy (block[(size_t) c].begin(), block[(size_t) c].begin() + n, out[(size_t) c].begin() + done);
    }
    return out;
}

MVoice* startVoice (MInstrument& instrument, MSample* sample, int note, int velocity)
{
    for (auto* voice : testAccess (instrument).voiceTable())
    {
        if (! voice->isActive())
        {
            voice->setStartTime (testAccess (instrument).nowMs());
            voice->start (sample, note, velocity, 0);
            testAccess (instrument).lastNote() = note;
            return voice;
        }
    }
    // Marks the test as failed without ending it, so the caller still has to cope with the null.
    ADD_FAILURE() << "no free voice";
    return nullptr;
}
} // namespace qsptest
