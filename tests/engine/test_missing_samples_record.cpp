// The list of samples a loaded instrument goes without: what is recorded, when it
// empties, and that readers on other threads see whole entries while a load runs.
#include "support/QseFixture.h"
#include "support/TempFolder.h"
#include "support/WavFixture.h"

#include "engine/MInstrument.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

using namespace qsptest;

namespace
{
/** Samples named gone0.wav ... in group "G", with present.wav between them. */
qse::InstrumentEntry instrumentMissing (int missing)
{
    auto description = smallInstrument (false);
    auto group = qse::newGroup ("G");
    group.samples.push_back (namedSample ("present.wav"));
    for (int i = 0; i < missing; ++i)
        group.samples.push_back (namedSample ("gone" + std::to_string (i) + ".wav"));
    description.groups.push_back (group);
    return description;
}

std::vector<std::string> pathsOf (const MInstrument& instrument)
{
    std::vector<std::string> paths;
    for (const auto& entry : instrument.missingSamples().entries())
        paths.push_back (entry.path);
    return paths;
}
} // namespace

TEST (MissingSampleRecord, ListsTheSamplesTheModelGoesWithout)
{
    struct Case
    {
        const char* what;
        bool delegate;
        std::vector<std::string> answers; // "good" stands for a WAV that replaces the sample
        std::vector<std::string> missing;
    };
    const Case cases[] = {
        { "no delegate: every missing file", false, {}, { "gone0.wav", "gone1.wav", "gone2.wav", "gone3.wav" } },
        { "nothing answered, also those skipped unasked", true, {}, { "gone0.wav", "gone1.wav", "gone2.wav", "gone3.wav" } },
        { "a replaced sample is not missing", true, { "", "good", "" }, { "gone0.wav", "gone2.wav", "gone3.wav" } },
        { "everything replaced", true, { "good", "good", "good", "good" }, {} },
    };

    TempFolder folder;
    folder.write ("present.wav", makeWav (WavSpec (16, 1, sineSamples (100, 1, 0.01))));
    const auto good = folder.write ("replacement.wav", makeWav (WavSpec (16, 1, sineSamples (100, 1, 0.01))));
    const auto file = writeQse (folder.pathOf ("i.qse"), instrumentMissing (4));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RecordingDelegate delegate;
        for (const auto& answer : c.answers)
            delegate.answers.push_back (answer == "good" ? good : answer);
        MInstrument instrument;
        if (c.delegate)
            instrument.setDelegate (&delegate);
        ASSERT_TRUE (instrument.load (file));

        std::vector<std::string> expected;
        for (const auto& name : c.missing)
            expected.push_back (folder.pathOf (name));
        EXPECT_EQ (pathsOf (instrument), expected);
        EXPECT_EQ (instrument.missingSamples().count(), expected.size());
        for (const auto& entry : instrument.missingSamples().entries())
            EXPECT_EQ (entry.group, "G");
    }
}

TEST (MissingSampleRecord, EmptiesWithTheModel)
{
    TempFolder folder;
    folder.write ("present.wav", makeWav (WavSpec (16, 1, sineSamples (100, 1, 0.01))));
    const auto incomplete = writeQse (folder.pathOf ("incomplete.qse"), instrumentMissing (2));
    auto whole = instrumentMissing (0);
    const auto complete = writeQse (folder.pathOf ("complete.qse"), whole);

    MInstrument instrument;
    ASSERT_TRUE (instrument.load (incomplete));
    EXPECT_EQ (instrument.missingSamples().count(), 2u);

    // A file that does not open leaves the model, and its list, as they were.
    EXPECT_FALSE (instrument.load (folder.pathOf ("absent.qse")));
    EXPECT_EQ (instrument.missingSamples().count(), 2u);

    ASSERT_TRUE (instrument.load (complete));
    EXPECT_EQ (instrument.missingSamples().count(), 0u);

    ASSERT_TRUE (instrument.load (incomplete));
    instrument.createDefault();
    EXPECT_EQ (instrument.missingSamples().count(), 0u);
}

TEST (MissingSampleRecord, ReadersOnOtherThreadsSeeWholeEntriesDuringLoads)
{
    TempFolder folder;
    folder.write ("present.wav", makeWav (WavSpec (16, 1, sineSamples (100, 1, 0.01))));
    const auto file = writeQse (folder.pathOf ("i.qse"), instrumentMissing (50));

    MInstrument instrument;
    std::atomic<bool> done { false };
    std::atomic<size_t> reads { 0 };
    std::thread reader ([&]
    {
        while (! done.load())
        {
            for (const auto& entry : instrument.missingSamples().entries())
                ASSERT_EQ (entry.path.rfind (folder.pathOf ("gone"), 0), 0u);
            ++reads;
        }
    });
    // Loads go on until the reader has met several of them: on a busy machine it
    // may not be scheduled at all during the first few.
    constexpr int minimumLoads = 20, maximumLoads = 20000;
    for (int i = 0; i < maximumLoads && (i < minimumLoads || reads.load() < 3); ++i)
        ASSERT_TRUE (instrument.load (file));
    done = true;
    reader.join();
    EXPECT_GT (reads.load(), 0u);
    EXPECT_EQ (instrument.missingSamples().count(), 50u);
}
