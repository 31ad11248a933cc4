// Streamed sample files that change under the plug-in while it plays: deleted,
// their folder moved, replaced by another WAV, made unreadable. A refill that
// cannot read its frames gives silence, never the audio the buffer held before.
#include "ProcessorTestSupport.h"
#include "engine/MInstrumentTestAccess.h"
#include "engine/MSample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <unistd.h>

using namespace qsptest;

namespace
{
constexpr int blockSize = 512;
constexpr int streamFrames = 1024;
constexpr int sampleFrames = 8 * 44100;
/** Beyond the buffer being played and the two filled ahead of it. */
constexpr int drainFrames = 4 * streamFrames;

struct FileChange
{
    const char* name;
    std::function<void (const TempFolder& folder, const std::string& wav)> apply;
    bool needsAnUnprivilegedUser = false;
};

/** Names the case in test listings. */
void PrintTo (const FileChange& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<float> sine (double hertz)
{
    return sineSamples (sampleFrames, 1, hertz / 44100.0, 0.5f);
}

class StreamedFileChanges : public ::testing::TestWithParam<FileChange>
{
protected:
    void SetUp() override
    {
        if (GetParam().needsAnUnprivilegedUser && ::geteuid() == 0)
            GTEST_SKIP() << "the superuser reads files whatever their permissions";

        plugin.dialogs = &dialogs;
        low = wav ("Samples/low.wav", 220.0);
        high = wav ("Samples/high.wav", 660.0);

        auto instrument = smallInstrument (false);
        instrument.params.diskStreamingSetting = 1;
        instrument.params.streamBufferFramesSetting = streamFrames;
        instrument.params.polyphonySetting = 1; // the second note takes the first one's voice
        // Nothing after the voices that could ring on: silence reads as zeros.
        auto& p = instrument.params;
        p.filterType = p.distortionOn = p.convolutionOn = p.delayOn = p.chorusOn = p.reverbOn = 0;
        auto group = qse::newGroup ("tones");
        group.params.active = 1;
        group.samples.push_back (toneOnKey ("Samples/low.wav", 60));
        group.samples.push_back (toneOnKey ("Samples/high.wav", 64));
        instrument.groups.push_back (std::move (group));
        const auto file = writeQse (folder.pathOf ("tones.qse"), instrument);

        plugin.prepareToPlay (44100.0, blockSize);
        plugin.loadInstrument (-1, juce::String::fromUTF8 (file.c_str()), {}, false);
        ASSERT_TRUE (waitForLoads (plugin));
        ASSERT_TRUE (plugin.lastLoadSucceeded);
        ASSERT_EQ (plugin.instrument.groupAt (0)->sampleCount(), 2);
        // Played live, but each block waits for the refills it reads (as offline
        // renders do), so every run renders the same however busy the machine is.
        testAccess (plugin.instrument).waitForRefills() = true;
    }

    std::string wav (const std::string& name, double hertz) const
    {
        std::filesystem::create_directories (folder.path() / "Samples");
        return folder.write (name, makeWav (WavSpec (16, 1, sine (hertz))));
    }

    static qse::SampleEntry toneOnKey (const std::string& name, int key)
    {
        auto sample = namedSample (name, sampleFrames);
        sample.params.lowKey = sample.params.highKey = sample.params.rootKey = key;
        return sample;
    }

    /** Renders the frames (whole blocks) of the main pair's left channel, with an
        event at the start of the first block when given one. */
    std::vector<float> render (int frames, std::optional<juce::MidiMessage> event = std::nullopt)
    {
        std::vector<float> left;
        juce::AudioBuffer<float> block (32, blockSize);
        for (int done = 0; done < frames; done += blockSize)
        {
            juce::MidiBuffer midi;
            if (event && done == 0)
                midi.addEvent (*event, 0);
            block.clear();
            plugin.processBlock (block, midi);
            left.insert (left.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        }
        return left;
    }

    static float peakOf (const std::vector<float>& samples, size_t from, size_t to)
    {
        float peak = 0.0f;
        for (size_t i = from; i < std::min (to, samples.size()); ++i)
            peak = std::max (peak, std::abs (samples[i]));
        return peak;
    }

    IsolatedSettings settings;
    TempFolder folder;
    FakeDialogs dialogs;
    CQSP plugin;
    std::string low, high;
};
} // namespace

TEST_P (StreamedFileChanges, AHeldNoteFallsSilentInsteadOfRepeatingItsLastBuffers)
{
    // Past the preload: the voice plays from its buffers when the file changes.
    const auto preload = (int) plugin.instrument.groupAt (0)->sampleAt (0)->preloadFrames;
    const auto before = render (preload + 8 * streamFrames, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127));
    ASSERT_GT (peakOf (before, 0, before.size()), 0.1f);
    ASSERT_EQ (plugin.instrument.failedStreamReads(), 0u);

    GetParam().apply (folder, low);
    const auto after = render (20 * streamFrames);
    EXPECT_EQ (peakOf (after, drainFrames, after.size()), 0.0f) << "stale or foreign audio";
    EXPECT_GT (plugin.instrument.failedStreamReads(), 0u);
}

TEST_P (StreamedFileChanges, ANewNoteOnTheVoiceNeverPlaysThePreviousSamplesAudio)
{
    render (8 * streamFrames, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127));
    render (44100, juce::MidiMessage::noteOff (1, 60)); // the voice ends, its buffers hold the low tone

    GetParam().apply (folder, high);
    const auto preload = (size_t) plugin.instrument.groupAt (0)->sampleAt (1)->preloadFrames;
    const auto note = render ((int) preload + 20 * streamFrames, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 127));
    EXPECT_GT (peakOf (note, 0, preload - 4), 0.1f) << "the preload is in memory and plays";
    EXPECT_EQ (peakOf (note, preload + 4, note.size()), 0.0f) << "stale or foreign audio";
    EXPECT_GT (plugin.instrument.failedStreamReads(), 0u);
}

INSTANTIATE_TEST_SUITE_P (Changes, StreamedFileChanges, ::testing::Values (
    FileChange { "Deleted", [] (const TempFolder&, const std::string& wav) { std::filesystem::remove (wav); } },
    FileChange { "FolderMoved", [] (const TempFolder& folder, const std::string&)
    {
        std::filesystem::rename (folder.path() / "Samples", folder.path() / "Moved");
    } },
    FileChange { "ReplacedInPlace", [] (const TempFolder&, const std::string& wav)
    {
        const auto other = makeWav (WavSpec (16, 1, sine (440.0)));
        std::ofstream (wav, std::ios::binary | std::ios::trunc).write ((const char*) other.data(), (std::streamsize) other.size());
    } },
    FileChange { "ReplacedByRename", [] (const TempFolder& folder, const std::string& wav)
    {
        const auto other = folder.write ("other.wav", makeWav (WavSpec (16, 1, sine (440.0))));
        std::filesystem::rename (other, wav);
    } },
    FileChange { "PermissionsRemoved", [] (const TempFolder&, const std::string& wav)
    {
        std::filesystem::permissions (wav, std::filesystem::perms::none);
    }, true }),
    [] (const auto& change) { return std::string (change.param.name); });
