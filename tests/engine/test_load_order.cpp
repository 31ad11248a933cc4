// Loads of many samples, whose sounds are read side by side once reads wait for
// the disk (the files dropped from the page cache first): the model, the progress
// reports, the questions about missing samples and the list of missing samples
// all keep the file's order; a cancel or a sound too large for memory stops the
// load at the very sample where it happens.
#include "support/LoadMemoryLimit.h"
#include "support/QseFixture.h"
#include "support/TempFolder.h"
#include "support/WavFixture.h"

#include "engine/MInstrument.h"
#include "engine/MSample.h"
#include "platform/QspRegularFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

#if ! defined(_WIN32)
 #include <fcntl.h>
 #include <unistd.h>
#endif

using namespace qsptest;

namespace
{
constexpr int groupCount = 3;
constexpr int samplesPerGroup = 40; // together more than the loader reads ahead
constexpr int frames = 3000;        // more than the first read of a WAV file holds
constexpr int missingEvery = 7;     // referenced loads: every seventh file is absent
constexpr int keyInEveryRange = 60; // the samples answer every key and velocity
constexpr int velocityInEveryRange = 100;

/** The first value of sample i's sound, which tells the samples apart. */
std::int16_t firstValueOf (int i)
{
    return (std::int16_t) (100 + 50 * i);
}

std::string nameOf (int i)
{
    return "s" + std::to_string (i) + ".wav";
}

bool missing (bool embedded, int i)
{
    return ! embedded && i % missingEvery == 3;
}

struct LoadShape
{
    const char* what;
    bool embedded;
    bool streamed;
    bool cold; // the files dropped from the page cache before the load
};

const LoadShape shapes[] = {
    { "WAV files in memory", false, false, false },
    { "WAV files streamed", false, true, false },
    { "embedded records in memory", true, false, false },
    { "embedded records streamed", true, true, false },
#if ! defined(_WIN32)
    { "WAV files in memory, cold", false, false, true },
    { "WAV files streamed, cold", false, true, true },
    { "embedded records streamed, cold", true, true, true },
#endif
};

/** Drops the folder's files from the page cache where the system allows it. */
void evict (const TempFolder& folder)
{
#if ! defined(_WIN32)
    for (const auto& entry : std::filesystem::directory_iterator (folder.path()))
        if (const int fd = ::open (entry.path().c_str(), O_RDONLY); fd >= 0)
        {
            ::fdatasync (fd);
            ::posix_fadvise (fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close (fd);
        }
#else
    (void) folder;
#endif
}

/** Loads with the shape's page cache; a cold load must have waited for the disk. */
bool loadAs (const LoadShape& shape, const TempFolder& folder, MInstrument& instrument, const std::string& path)
{
    if (shape.cold)
        evict (folder);
    const auto waitsBefore = qsp::readsThatWaited();
    const bool loaded = instrument.load (path);
    if (shape.cold)
        EXPECT_GT (qsp::readsThatWaited(), waitsBefore) << "the reads came from the disk";
    return loaded;
}

/** Writes the instrument (and, for referenced samples, the WAV files that exist). */
std::string writeLibrary (TempFolder& folder, const LoadShape& shape, int largeSample = -1)
{
    auto description = smallInstrument (shape.embedded);
    description.params.diskStreamingSetting = shape.streamed ? 1 : 0;
    for (int g = 0; g < groupCount; ++g)
    {
        auto group = qse::newGroup ("G" + std::to_string (g));
        for (int s = 0; s < samplesPerGroup; ++s)
        {
            const int i = g * samplesPerGroup + s;
            const int length = i == largeSample ? 20 * frames : frames;
            if (shape.embedded)
            {
                group.samples.push_back (recordSample (nameOf (i), length, 1, 2, firstValueOf (i)));
                continue;
            }
            if (! missing (shape.embedded, i))
            {
                std::vector<float> values ((size_t) length);
                for (int f = 0; f < length; ++f)
                    values[(size_t) f] = (float) (firstValueOf (i) + f % 7) / 32768.0f;
                folder.write (nameOf (i), makeWav (WavSpec (16, 1, values)));
            }
            group.samples.push_back (namedSample (nameOf (i), length));
        }
        description.groups.push_back (group);
    }
    return writeQse (folder.pathOf ("many.qse"), description);
}
} // namespace

TEST (LoadOrder, ManySamplesJoinTheModelAndReportInTheFilesOrder)
{
    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (shape.what);
        TempFolder folder;
        const auto path = writeLibrary (folder, shape);

        MInstrument instrument;
        RecordingDelegate delegate;
        instrument.setDelegate (&delegate);
        ASSERT_TRUE (loadAs (shape, folder, instrument, path)) << instrument.lastLoadFailure();

        std::vector<std::string> expectedQuestions, expectedMissing;
        ASSERT_EQ (delegate.progress.size(), (size_t) (groupCount * samplesPerGroup));
        ASSERT_EQ (instrument.groupCount(), groupCount);
        for (int g = 0; g < groupCount; ++g)
        {
            std::vector<int> expectedSamples;
            for (int s = 0; s < samplesPerGroup; ++s)
            {
                const int i = g * samplesPerGroup + s;
                const auto& report = delegate.progress[(size_t) i];
                EXPECT_EQ (report.group, "G" + std::to_string (g)) << i;
                EXPECT_EQ (report.sample, nameOf (i)) << i;
                if (i > 0)
                    EXPECT_GE (report.fraction, delegate.progress[(size_t) i - 1].fraction) << i;
                if (missing (shape.embedded, i))
                    expectedMissing.push_back (folder.pathOf (nameOf (i)));
                else
                    expectedSamples.push_back (i);
            }

            const auto* group = instrument.groupAt (g);
            ASSERT_EQ (group->sampleCount(), (int) expectedSamples.size());
            EXPECT_EQ (group->cell (keyInEveryRange, velocityInEveryRange).count, group->sampleCount()) << "every sample plays";
            for (size_t k = 0; k < expectedSamples.size(); ++k)
            {
                const auto& sample = *group->samples[k];
                ASSERT_FALSE (sample.intData.empty());
                EXPECT_EQ (sample.intData[0], firstValueOf (expectedSamples[k])) << "group " << g << ", sample " << k;
            }
        }

        // The first three missing files are asked for, one after the other; none is found.
        expectedQuestions.assign (expectedMissing.begin(), expectedMissing.begin() + (shape.embedded ? 0 : 3));
        EXPECT_EQ (delegate.questions, expectedQuestions);
        const auto listed = instrument.missingSamples().entries();
        ASSERT_EQ (listed.size(), expectedMissing.size());
        for (size_t k = 0; k < listed.size(); ++k)
            EXPECT_EQ (listed[k].path, expectedMissing[k]) << k;
    }
}

TEST (LoadOrder, ACancelStopsTheLoadAtTheSampleThatCancelled)
{
    constexpr int answeredBeforeCancel = 50; // inside the second group
    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (shape.what);
        TempFolder folder;
        const auto path = writeLibrary (folder, shape);

        MInstrument instrument;
        RecordingDelegate delegate;
        delegate.cancelAfter = answeredBeforeCancel;
        instrument.setDelegate (&delegate);
        EXPECT_FALSE (loadAs (shape, folder, instrument, path));
        EXPECT_EQ (instrument.lastLoadFailure(), "the load was cancelled");
        EXPECT_EQ (delegate.progress.size(), (size_t) answeredBeforeCancel + 1);

        // The groups read before the cancel, the second holding the samples added before it.
        ASSERT_EQ (instrument.groupCount(), 2);
        int held = 0;
        for (int i = 0; i < answeredBeforeCancel; ++i)
            held += missing (shape.embedded, i) ? 0 : 1;
        EXPECT_EQ (instrument.groupAt (0)->sampleCount() + instrument.groupAt (1)->sampleCount(), held);
        const auto* last = instrument.groupAt (1)->samples.back().get();
        int lastHeld = answeredBeforeCancel - 1;
        while (missing (shape.embedded, lastHeld))
            --lastHeld;
        EXPECT_EQ (last->intData[0], firstValueOf (lastHeld));
        const auto* stopped = instrument.groupAt (1);
        EXPECT_EQ (stopped->cell (keyInEveryRange, velocityInEveryRange).count, stopped->sampleCount()) << "the samples kept play";
    }
}

TEST (LoadOrder, ASoundTooLargeForMemoryFailsTheLoadAtItsSample)
{
    constexpr int large = 46; // group 1, sample 6
    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (shape.what);
        if (shape.streamed)
            continue; // a preload is as long as the sound's first frames, whatever its length
        TempFolder folder;
        const auto path = writeLibrary (folder, shape, large);

        MInstrument instrument;
        RecordingDelegate delegate;
        instrument.setDelegate (&delegate);
        {
            const LoadMemoryLimit limit (4 * frames * sizeof (std::int16_t));
            EXPECT_FALSE (loadAs (shape, folder, instrument, path));
        }
        EXPECT_EQ (instrument.lastLoadFailure().rfind ("group 1, sample 6: audio at byte ", 0), 0u) << instrument.lastLoadFailure();
        EXPECT_EQ (delegate.progress.size(), (size_t) large) << "the samples before it were reported, it was not";
        EXPECT_EQ (instrument.groupCount(), 0) << "nothing half-read stays";
    }
}
