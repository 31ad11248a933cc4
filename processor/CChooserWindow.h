// A file or folder chooser in a window of its own. It is not modal: a host may
// close the editor at any moment, and a modal component open at that moment makes
// the plug-in wrapper keep the editor on a host window that is about to go. The
// plug-in's dialogs close themselves instead, before its windows go.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class CChooserWindow : public juce::DocumentWindow,
                       private juce::FileBrowserListener
{
public:
    enum class Mode
    {
        files,
        folders
    };

    /** Called once: with the chosen file or folder, or with an empty file when the
        user cancels or the window is closed for them. */
    using Done = std::function<void (const juce::File&)>;

    CChooserWindow (const juce::String& title, const juce::File& startFolder, const juce::String& pattern, Mode mode,
                    Done whenDone);
    ~CChooserWindow() override;

    /** Answers with nothing, as a cancel does. */
    void cancel() { finish ({}); }

private:
    void closeButtonPressed() override { cancel(); }
    void finish (const juce::File& result);
    void choose();

    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File& file) override;
    void browserRootChanged (const juce::File&) override { selectionChanged(); }

    class Content;
    const Mode mode;
    Done done;
    std::unique_ptr<juce::WildcardFileFilter> filter;
    Content* content = nullptr;
};
