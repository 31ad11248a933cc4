// The dialogs the plug-in shows: message boxes and file and folder choosers. They
// sit behind this interface so tests can answer them without a display. Every
// call is made on the message thread and returns at once; the answer arrives
// later on the message thread (an empty juce::File for a cancelled chooser).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class CUserDialogs
{
public:
    virtual ~CUserDialogs() = default;

    /** An asynchronous message box without icon and with its default button. */
    virtual void showMessage (const juce::String& title, const juce::String& text) = 0;

    /** An information box without icon, with "OK" and "Cancel", drawn in the given
        colour; its answer changes nothing. Without a box of its own, a message. */
    virtual void showInformation (const juce::String& title, const juce::String& text, juce::Colour background)
    {
        juce::ignoreUnused (background);
        showMessage (title, text);
    }

    /** A box asking a question with "Yes" and "No"; the answer is true for "Yes".
        Without a box of its own, or when the box is closed unanswered: no answer
        arrives, and nothing is done. */
    virtual void ask (const juce::String& title, const juce::String& question, std::function<void (bool)> answer)
    {
        juce::ignoreUnused (title, question, answer);
    }

    /** Opens a folder chooser. */
    virtual void chooseFolder (const juce::String& title, const juce::File& startFolder,
                               std::function<void (const juce::File&)> done) = 0;

    /** Opens a chooser for one existing file matching the wildcard pattern. */
    virtual void chooseFile (const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                             std::function<void (const juce::File&)> done) = 0;

    /** Closes every open box and chooser at once; a chooser answers with an empty
        file. The editor calls it as it goes, while the host's window still exists. */
    virtual void closeAll() {}

    /** The platform's own dialogs, owned by one plug-in instance. Without a display
        no box is shown and a chooser answers at once with an empty file. Nothing
        is modal, so that a host can close the editor whenever it likes; the boxes
        and choosers still open when the instance goes are closed with it. */
    static std::unique_ptr<CUserDialogs> createNative();
};
