// Helpers of the in-process plug-in tests: settings kept away from the user's
// home, dialogs answered by the test, message dispatch while the loading thread
// works, and small instrument files.
#pragma once

#include "processor/CQSP.h"
#include "support/QseFixture.h"
#include "support/HomeFolder.h"
#include "support/TempFolder.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace qsptest
{
/** Gives the test its own HOME and XDG_CONFIG_HOME, so the plug-ins it creates
    read and write their settings there; the previous values come back after. */
class IsolatedSettings
{
public:
    /** Stores a value in the settings file the next plug-in will open. */
    void store (const juce::String& key, const juce::String& value) const;
    /** A value of the settings file as it is on disk now. */
    juce::String stored (const juce::String& key) const;

    HomeFolder home;
};

/** Message boxes and choosers answered by the test. A folder question is answered
    with the next scripted folder at once (cancelled when none is left), unless
    holdFolderQuestions is set: then it waits in pendingFolderReplies. */
class FakeDialogs : public CUserDialogs
{
public:
    struct Message
    {
        juce::String title, text;
        std::optional<juce::Colour> background;
    };

    void showMessage (const juce::String& title, const juce::String& text) override;
    void showInformation (const juce::String& title, const juce::String& text, juce::Colour background) override;
    void chooseFolder (const juce::String& title, const juce::File& startFolder,
                       std::function<void (const juce::File&)> done) override;
    void chooseFile (const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                     std::function<void (const juce::File&)> done) override;

    std::vector<Message> messages;
    std::vector<juce::String> folderQuestions;
    std::deque<juce::File> folderAnswers;
    bool holdFolderQuestions = false;
    std::vector<std::function<void (const juce::File&)>> pendingFolderReplies;
};

/** Dispatches messages on this, the message thread, until done() holds or the time
    is up; returns done(). */
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs = 20000);

/** Waits until the loading thread has no job left, dispatching messages meanwhile. */
bool waitForLoads (CQSP& plugin);

/** An instrument with the given number of manually switched groups, each holding
    one short embedded sample; group i is active when activeGroups says so (all
    when empty). */
qse::InstrumentEntry groupedInstrument (const std::string& name, int groups, std::vector<bool> activeGroups = {});

/** The state blob of a plug-in, as a host stores it. */
juce::MemoryBlock stateOf (CQSP& plugin);
} // namespace qsptest
