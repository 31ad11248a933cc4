/*
 * Drives an instrument through MIDI events and reports which voices and samples respond. Samples
 * are written as WAV files into the rig's own folder and opened through addWavSample, so a group
 * must exist before a sample is added. Events take effect through rendering, which is why play and
 * silence both render before they look at the voice table.
 */
#include "support/NoteRig.h"
#include "engine/MInstrumentTestAccess.h"

#include "support/EngineFixture.h"
#include "support/WavFixture.h"

#include <stdexcept>
#include <string>

namespace qsptest
{
NoteRig::NoteRig (int polyphony, bool streaming) : engine (std::make_unique<MInstrument>())
{
    engine->parameters().diskStreaming = streaming ? 1 : 0;
    engine->parameters().streamBufferFrames = 4096;
    engine->parameters().polyphony = polyphony;
    engine->allocateVoices();
    engine->clear();
}

MGroup& NoteRig::addGroup (const std::function<void (MGroupParams&)>& setup)
{
    auto* group = engine->addGroup ("Group " + std::to_string (engine->groupCount()));
    if (setup)
        setup (group->params);
    return *group;
}

MSample& NoteRig::addSample (MGroup& group, const TestSample& settings)
{
    std::vector<float> values ((size_t) settings.frames);
    // On a ramp, frame i is stored as the 16-bit integer i, because the writer multiplies by
    // 32768: frame 100 holds 100. From frame 32768 on the value is clamped to 32767.
    for (int i = 0; i < settings.frames; ++i)
        values[(size_t) i] = settings.ramp ? (float) i / 32768.0f : settings.level;
    // The counter gives each sample its own file, so a later sample does not overwrite one that is
    // already open.
    const auto path = folder.write ("sample" + std::to_string (files++) + ".wav", makeWav (WavSpec (16, 1, values)));

    auto* sample = addWavSample (*engine, group, path, [&settings] (MSampleParams& p) {
        p.lowKey = settings.lowKey;
        p.highKey = settings.highKey;
        p.lowVelocity = settings.lowVelocity;
        p.highVelocity = settings.highVelocity;
        p.rootKey = settings.rootKey;
        p.loopMode = settings.loopMode;
        p.loopStart = 0;
        // The edit runs after open, so endFrame is read from the opened sample's block and the
        // loop covers it whole.
        p.loopEnd = p.endFrame;
        p.chokeGroup = settings.chokeGroup;
        p.attackMs = settings.attackMs;
        p.releaseMs = settings.releaseMs;
    });
    // The function returns a reference, so a file that does not open has to end in an exception.
    if (sample == nullptr)
        throw std::runtime_error ("test sample did not open: " + path);
    return *sample;
}

std::vector<float> NoteRig::render (int frames)
{
    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    float* channels[] = { left.data(), right.data() };
    engine->render (channels, 2, frames);
    return left;
}

std::vector<MVoice*> NoteRig::activeVoices() const
{
    std::vector<MVoice*> result;
    for (auto* voice : testAccess (*engine).voiceTable())
        if (voice->isActive())
            result.push_back (voice);
    return result;
}

std::vector<const MSample*> NoteRig::startedSince (double sinceMs) const
{
    std::vector<const MSample*> result;
    for (auto* voice : testAccess (*engine).voiceTable())
        if (voice->isActive() && ! voice->isReleasing() && voice->startTime() >= sinceMs)
            result.push_back (voice->sample());
    return result;
}

std::vector<const MSample*> NoteRig::play (int note, int velocity, int channel)
{
    // The clock is read before the note is sent. startedSince compares with >=, so a voice started
    // at this very time still counts.
    const double before = testAccess (*engine).nowMs();
    noteOn (note, velocity, 0, channel);
    render (16);
    return startedSince (before);
}

void NoteRig::silence()
{
    // Controller 120 is MIDI's All Sound Off. The loop stops after at most 100 blocks, 6400
    // frames, so a voice that stays active cannot hang the test.
    controller (120, 0);
    for (int block = 0; block < 100 && ! activeVoices().empty(); ++block)
        render (64);
}
} // namespace qsptest
