// The dialogs the plug-in shows: message boxes and file and folder choosers. They
// sit behind this interface so tests can answer them without a display. Every
// call is made on the message thread and returns at once; the answer arrives
// later on the message thread (an empty juce::File for a cancelled chooser).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class CUserDialogs
{
public:
    virtual ~CUserDialogs() = default;

    /** An asynchronous message box without icon and with its default button. */
    virtual void showMessage (const juce::String& title, const juce::String& text) = 0;

    /** Opens a folder chooser. */
    virtual void chooseFolder (const juce::String& title, const juce::File& startFolder,
                               std::function<void (const juce::File&)> done) = 0;

    /** Opens a chooser for one existing file matching the wildcard pattern. */
    virtual void chooseFile (const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                             std::function<void (const juce::File&)> done) = 0;

    /** The platform's own dialogs. */
    static CUserDialogs& native();
};
