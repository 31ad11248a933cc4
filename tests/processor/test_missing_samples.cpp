// Missing sample files: the searches made before asking, the folder question and
// its answer, and the answer handed back to the instrument.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace qsptest;

namespace
{
struct MissingSamples : public ::testing::Test
{
    MissingSamples() { plugin.dialogs = &dialogs; }

    juce::String pathOf (const std::string& relativePath) const
    {
        return juce::String::fromUTF8 (folder.pathOf (relativePath).c_str());
    }

    std::string wav (const std::string& relativePath) const
    {
        std::filesystem::create_directories (std::filesystem::u8path (folder.pathOf (relativePath)).parent_path());
        return folder.write (relativePath, makeWav (WavSpec (16, 1, sineSamples (64, 1, 0.01))));
    }

    /** Asks as the instrument does, from a thread that is not the message thread. */
    juce::String locate (const juce::String& samplePath)
    {
        juce::String answer;
        std::atomic<bool> answered { false };
        std::thread loading ([&]
        {
            answer = plugin.locateSampleFolder (samplePath);
            answered = true;
        });
        pumpMessagesUntil ([&] { return answered.load(); });
        loading.join();
        return answer;
    }

    IsolatedSettings settings;
    TempFolder folder;
    FakeDialogs dialogs;
    CQSP plugin;
};
} // namespace

TEST_F (MissingSamples, AreFoundBelowTheirOwnFolderWithoutAQuestion)
{
    const auto real = wav ("Samples/Piano/Soft/C4.wav");
    EXPECT_EQ (locate (pathOf ("Samples/Piano/C4.wav")), juce::String::fromUTF8 (real.c_str()));
    EXPECT_TRUE (dialogs.folderQuestions.empty());
}

TEST_F (MissingSamples, AreFoundInTheRememberedFoldersWithoutAQuestion)
{
    const auto real = wav ("Moved/Deep/C4.wav");
    plugin.settingsFile->setValue ("missing folder", "/nonexistent-qsp-folder;" + pathOf ("Moved"));
    EXPECT_EQ (locate ("/Samples/Piano/C4.wav"), juce::String::fromUTF8 (real.c_str()));
    EXPECT_TRUE (dialogs.folderQuestions.empty());
}

TEST_F (MissingSamples, WithNothingRememberedAskForAFolderBeforeSearchingAnyDisk)
{
    // A stored path at the root of the disk: its folder is the whole disk, which is
    // never walked; the user is asked instead, and cancelling answers nothing.
    EXPECT_EQ (locate ("/qsp-sample-that-exists-nowhere.wav"), juce::String());
    ASSERT_EQ (dialogs.folderQuestions.size(), 1u);
    EXPECT_EQ (dialogs.folderQuestions[0], "Locate Sample Folder for qsp-sample-that-exists-nowhere.wav");
    EXPECT_EQ (plugin.settingsFile->getValue ("missing folder"), juce::String());
}

TEST_F (MissingSamples, AreLookedForBelowThePickedFolderWhichIsRemembered)
{
    const auto real = wav ("Picked;Folder/Strings/A3.wav");
    dialogs.folderAnswers.push_back (juce::File (pathOf ("Picked;Folder")));
    EXPECT_EQ (locate ("/Library/Strings/A3.wav"), juce::String::fromUTF8 (real.c_str()));
    EXPECT_EQ (dialogs.folderQuestions.size(), 1u);

    // Remembered as that one folder, so the next missing sample is found there unasked.
    EXPECT_EQ (CQSP::splitFolderList (plugin.settingsFile->getValue ("missing folder")),
               juce::StringArray (pathOf ("Picked;Folder")));
    EXPECT_EQ (locate ("/Elsewhere/A3.wav"), juce::String::fromUTF8 (real.c_str()));
    EXPECT_EQ (dialogs.folderQuestions.size(), 1u);
}

TEST_F (MissingSamples, AnswerTheInstrumentWithAtMost511BytesCutAtACharacterBoundary)
{
    // Folder names of two-byte characters put the answer far beyond 511 bytes.
    std::string deep = "Long";
    for (int level = 0; level < 8; ++level)
        deep += "/" + std::string (60, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9";
    wav (deep + "/C4.wav");

    char answer[512] = {};
    std::thread loading ([&] { plugin.locateMissingSample (folder.pathOf ("Long/C4.wav"), answer); });
    loading.join();

    const auto length = std::strlen (answer);
    EXPECT_GE (length, 509u);
    EXPECT_LE (length, 511u);
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (answer, (int) length));
    EXPECT_TRUE (juce::String::fromUTF8 (answer).startsWith (pathOf ("Long/")));
}

TEST_F (MissingSamples, FoundBelowTheirFolderLoadWithTheInstrument)
{
    wav ("Inst/Samples/Moved/C4.wav");
    auto instrument = smallInstrument (false);
    auto group = qse::newGroup ("only");
    group.samples.push_back (namedSample ("Samples/C4.wav", 64));
    instrument.groups.push_back (std::move (group));
    const auto file = writeQse (folder.pathOf ("Inst/piano.qse"), instrument);

    plugin.loadInstrument (-1, juce::String::fromUTF8 (file.c_str()), {}, false);
    ASSERT_TRUE (waitForLoads (plugin));
    EXPECT_TRUE (plugin.lastLoadSucceeded);
    ASSERT_EQ (plugin.instrument.groupCount(), 1);
    EXPECT_EQ (plugin.instrument.groupAt (0)->sampleCount(), 1);
    EXPECT_TRUE (dialogs.folderQuestions.empty());
}
