// A load that cannot get its memory ends like any other failed load: the loading
// flag clears, the message box tells which instrument, and later loads still run.
#include "GuiTestSupport.h"
#include "ProcessorTestSupport.h"

#include "support/LoadMemoryLimit.h"

#include <gtest/gtest.h>

using namespace qsptest;

namespace
{
constexpr std::int64_t sampleFrames = 4000;
constexpr std::size_t tooSmall = 4096;

juce::String pathText (const std::string& path)
{
    return juce::String::fromUTF8 (path.c_str());
}
} // namespace

TEST (LoadMemoryProcessor, ALoadThatCannotGetItsMemoryFailsWithItsMessage)
{
    IsolatedSettings settings;
    TempFolder folder;
    FakeDialogs dialogs;
    CQSP plugin;
    plugin.dialogs = &dialogs;
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());

    auto large = smallInstrument (true);
    large.groups.push_back (qse::newGroup ("G"));
    large.groups.back().samples.push_back (recordSample ("long", sampleFrames));
    const auto largeFile = pathText (writeQse (folder.pathOf ("large.qse"), large));
    const auto smallFile = pathText (writeQse (folder.pathOf ("small.qse"), groupedInstrument ("Small", 1)));

    {
        const LoadMemoryLimit limit (tooSmall);
        plugin.loadInstrument (-1, largeFile, {}, false);
        ASSERT_TRUE (waitForLoads (plugin));
    }
    EXPECT_FALSE (plugin.isLoading.load());
    EXPECT_FALSE (plugin.lastLoadSucceeded.load());
    EXPECT_TRUE (plugin.getCurrentInstrumentPath().isEmpty());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! dialogs.messages.empty(); }));
    // The box's text, and below it the reader's reason.
    const auto& text = dialogs.messages[0].text;
    EXPECT_TRUE (text.startsWith ("Unable to load this instrument: " + largeFile + "\ngroup 0, sample 0: audio at byte ")) << text;
    EXPECT_TRUE (text.endsWith (": expected a sound that fits in the memory left")) << text;

    // The loading thread lives on.
    plugin.loadInstrument (-1, smallFile, {}, false);
    ASSERT_TRUE (waitForLoads (plugin));
    EXPECT_TRUE (plugin.lastLoadSucceeded.load());
    EXPECT_EQ (plugin.getCurrentInstrumentPath(), smallFile);
    editor.reset();
}
