// Playing an instrument loaded from a file made with the writer: the stored group
// switching, selection and release-trigger settings drive what sounds.
#include "support/QseFixture.h"
#include "support/TempFolder.h"

#include "engine/MInstrument.h"
#include "engine/MInstrumentTestAccess.h"

#include <gtest/gtest.h>

using namespace qsptest;

namespace
{
// Writes WAV files and an instrument file into a temporary folder, loads the result and plays it
// through raw events, without the rig. Samples are told apart by their address in the loaded
// groups, so a test compares pointers and not sound. The folder is declared before the instrument
// in each test and therefore outlives it. A sample that can't be read is reported but still
// returned, because a fatal assertion needs a function that returns void.
qse::SampleEntry wavSample (const TempFolder& folder, const std::string& name, float level)
{
    const auto path = folder.write (name, makeWav (WavSpec (16, 1, std::vector<float> (4000, level))));
    qse::SampleEntry sample;
    std::string error;
    EXPECT_TRUE (qse::sampleFromWav (path, name, sample, error)) << error;
    return sample;
}

qse::GroupEntry keySwitchGroup (const std::string& name, int switchNote, int selection, bool active)
{
    auto group = qse::newGroup (name);
    group.params.activation = 2;
    group.params.switchNote = switchNote;
    group.params.selection = selection;
    // This stored flag decides whether the group is active straight after loading, before any
    // event arrives.
    group.params.active = active ? 1 : 0;
    return group;
}

std::vector<const MSample*> play (MInstrument& instrument, int status, int note)
{
    const double before = testAccess (instrument).nowMs();
    instrument.addEvent (status, 0, note, status == 0x90 ? 100 : 0, 0);
    std::vector<float> left (32), right (32);
    float* channels[] = { left.data(), right.data() };
    instrument.render (channels, 2, 32);

    std::vector<const MSample*> started;
    for (auto* voice : testAccess (instrument).voiceTable())
        if (voice->isActive() && ! voice->isReleasing() && voice->startTime() >= before)
            started.push_back (voice->sample());
    return started;
}
} // namespace

TEST (NoteLoaded, StoredSwitchingSelectionAndReleaseTriggersPlayAsSaved)
{
    TempFolder folder;
    auto description = smallInstrument (false);
    description.params.polyphonySetting = 16;

    auto legato = keySwitchGroup ("Legato", 24, 1, true);
    for (int i = 0; i < 3; ++i)
        legato.samples.push_back (wavSample (folder, "legato" + std::to_string (i) + ".wav", 0.1f * (float) (i + 1)));
    auto staccato = keySwitchGroup ("Staccato", 25, 0, false);
    staccato.samples.push_back (wavSample (folder, "staccato.wav", 0.4f));
    auto noise = qse::newGroup ("Release Noise");
    noise.params.releaseTrigger = 1;
    noise.samples.push_back (wavSample (folder, "noise.wav", 0.05f));
    description.groups = { legato, staccato, noise };

    MInstrument instrument;
    ASSERT_TRUE (instrument.load (writeQse (folder.pathOf ("strings.qse"), description)));
    ASSERT_EQ (instrument.groupCount(), 3);
    auto* legatoGroup = instrument.groupAt (0);
    auto* staccatoGroup = instrument.groupAt (1);
    auto* noiseGroup = instrument.groupAt (2);
    EXPECT_EQ (testAccess (instrument).activeGroups(), (std::vector<MGroup*> { legatoGroup }));

    EXPECT_EQ (play (instrument, 0x90, 60), (std::vector<const MSample*> { legatoGroup->sampleAt (1) }));
    EXPECT_EQ (play (instrument, 0x80, 60), (std::vector<const MSample*> { noiseGroup->sampleAt (0) }));
    EXPECT_EQ (play (instrument, 0x90, 62), (std::vector<const MSample*> { legatoGroup->sampleAt (2) }));

    play (instrument, 0x90, 25);
    EXPECT_EQ (testAccess (instrument).activeGroups(), (std::vector<MGroup*> { staccatoGroup, noiseGroup }));
    EXPECT_EQ (legatoGroup->params.active, 0);
    EXPECT_EQ (play (instrument, 0x90, 64), (std::vector<const MSample*> { staccatoGroup->sampleAt (0) }));
}

TEST (NoteLoaded, LoadingLiftsThePedalAndClearsControllersAtTheNextBlock)
{
    TempFolder folder;
    auto description = smallInstrument (false);
    auto group = qse::newGroup ("Piano");
    group.params.active = 1;
    group.samples.push_back (wavSample (folder, "piano.wav", 0.5f));
    description.groups = { group };
    const auto path = writeQse (folder.pathOf ("piano.qse"), description);

    MInstrument instrument;
    instrument.addEvent (0xB0, 0, 64, 127, 0);
    instrument.addEvent (0xB0, 0, 1, 90, 0);
    std::vector<float> left (8), right (8);
    float* channels[] = { left.data(), right.data() };
    instrument.render (channels, 2, 8);
    ASSERT_TRUE (testAccess (instrument).sustainDown());

    ASSERT_TRUE (instrument.load (path));
    instrument.render (channels, 2, 8);
    EXPECT_FALSE (testAccess (instrument).sustainDown());
    EXPECT_EQ (testAccess (instrument).controllerValue()[1], 0);
}
