// A load whose sample audio cannot be had in memory fails cleanly, leaves nothing
// half-read, and the next load works.
#include "support/LoadMemoryLimit.h"
#include "support/QseFixture.h"
#include "support/TempFolder.h"
#include "support/WavFixture.h"

#include "engine/MInstrument.h"
#include "engine/MInstrumentTestAccess.h"

#include <gtest/gtest.h>

using namespace qsptest;

namespace
{
// Loads one sample of 8,000 bytes under a memory limit of 4,096 bytes, expects a clean failure,
// then loads the same file into the same instrument with room to spare. Three cases take the audio
// from an embedded record, a whole WAV file and a streamed WAV file.
constexpr std::int64_t sampleFrames = 4000;     // 8,000 bytes of 16-bit mono audio
constexpr std::size_t tooSmall = 4096;          // bytes a piece may take
constexpr std::size_t enough = 1 << 20;
} // namespace

TEST (LoadMemory, AudioThatCannotBeHadFailsTheLoadAndTheNextOneWorks)
{
    struct Case
    {
        const char* what;
        bool embedded;
        bool streamed;
    };
    const Case cases[] = {
        { "embedded record loaded whole", true, false },
        { "WAV loaded whole", false, false },
        { "WAV streamed, its preload too large", false, true },
    };

    TempFolder folder;
    folder.write ("long.wav", makeWav (WavSpec (16, 1, sineSamples ((int) sampleFrames, 1, 0.01))));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto description = smallInstrument (c.embedded);
        description.params.diskStreamingSetting = c.streamed ? 1 : 0;
        // The preload spans all 4000 frames, so even the streamed case needs 8,000 bytes at once
        // and exceeds the limit.
        description.params.streamBufferFramesSetting = (std::int32_t) sampleFrames;
        auto group = qse::newGroup ("G");
        group.samples.push_back (c.embedded ? recordSample ("long", sampleFrames) : namedSample ("long.wav", sampleFrames));
        description.groups.push_back (group);
        const auto file = writeQse (folder.pathOf ("i.qse"), description);

        MInstrument instrument;
        {
            // The limit is scoped and must end before the larger one below is set.
            const LoadMemoryLimit limit (tooSmall);
            EXPECT_FALSE (instrument.load (file));
        }
        EXPECT_EQ (instrument.groupCount(), 0) << "nothing half-read stays";
        // rfind with position 0 tests for a prefix; the byte offset after it varies by case.
        EXPECT_EQ (instrument.lastLoadFailure().rfind ("group 0, sample 0: audio at byte ", 0), 0u) << instrument.lastLoadFailure();
        EXPECT_NE (instrument.lastLoadFailure().find ("expected a sound that fits in the memory left"), std::string::npos);
        // A failed load must not keep the instrument file either.
        EXPECT_EQ (testAccess (instrument).instrumentFile(), nullptr);

        const LoadMemoryLimit limit (enough);
        ASSERT_TRUE (instrument.load (file));
        EXPECT_EQ (instrument.groupAt (0)->sampleCount(), 1);
    }
}
