/*
 * Lets a test act as both the user and the host of an in-process plug-in. Settings pass through
 * CSettingsFile, dialogs are recorded and answered from scripted replies, and the JUCE queue is
 * dispatched by hand. Waiting for loads rests on the message pump, so work that a loading job
 * posts to the message thread can be delivered while the test waits.
 */
#include "ProcessorTestSupport.h"

#include "processor/CSettingsFile.h"


namespace juce
{
// The message loop step of JUCE's Linux event loop; plug-ins are built without
// modal loops, so the tests drive the queue themselves.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace qsptest
{
void IsolatedSettings::store (const juce::String& key, const juce::String& value) const
{
    auto settings = CSettingsFile::open();
    settings->setValue (key, value);
    // Saved at once, so a plug-in or stored() opening the file afterwards finds the value on disk.
    settings->saveIfNeeded();
}

juce::String IsolatedSettings::stored (const juce::String& key) const
{
    return CSettingsFile::open()->getValue (key);
}

void FakeDialogs::showMessage (const juce::String& title, const juce::String& text)
{
    messages.push_back ({ title, text, std::nullopt });
}

void FakeDialogs::showInformation (const juce::String& title, const juce::String& text, juce::Colour background)
{
    messages.push_back ({ title, text, background });
}

void FakeDialogs::chooseFolder (const juce::String& title, const juce::File&, std::function<void (const juce::File&)> done)
{
    folderQuestions.push_back (title);
    if (holdFolderQuestions)
    {
        // The test must call the kept reply itself, which lets it act while the question is still
        // open.
        pendingFolderReplies.push_back (std::move (done));
        return;
    }
    // Stays an empty file when the script has run out, which the callback receives as a cancelled
    // choice.
    juce::File answer;
    if (! folderAnswers.empty())
    {
        answer = folderAnswers.front();
        folderAnswers.pop_front();
    }
    done (answer);
}

void FakeDialogs::chooseFile (const juce::String&, const juce::File&, const juce::String&,
                              std::function<void (const juce::File&)> done)
{
    done ({});
}

bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        // Sleeps only when the queue was empty, so a backlog is worked off without pauses.
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

bool waitForLoads (CQSP& plugin)
{
    return pumpMessagesUntil ([&] { return plugin.loaderPool.getNumJobs() == 0; });
}

qse::InstrumentEntry groupedInstrument (const std::string& name, int groups, std::vector<bool> activeGroups)
{
    auto instrument = smallInstrument (true);
    instrument.name = name;
    for (int i = 0; i < groups; ++i)
    {
        auto group = qse::newGroup ("Group " + std::to_string (i + 1));
        group.params.activation = 5; // manual: only the player or a restore switches it
        // A list that isn't empty needs at least one entry per group, as it is indexed without a
        // check.
        group.params.active = activeGroups.empty() || activeGroups[(size_t) i] ? 1 : 0;
        group.samples.push_back (recordSample ("sample " + std::to_string (i), 64));
        instrument.groups.push_back (std::move (group));
    }
    return instrument;
}

juce::MemoryBlock stateOf (CQSP& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}
} // namespace qsptest
