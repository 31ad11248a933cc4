/*
 * Shows a file or folder browser in its own window and hands the choice to a callback at most
 * once. The Open button and a double-click both lead to finish, which hides the window, takes the
 * callback out of its member and calls it. The browser reports each change of selection back to
 * the window, which enables Open only for a valid choice.
 */
#include "processor/CChooserWindow.h"

#include <utility>

namespace
{
constexpr int windowWidth = 600;
constexpr int windowHeight = 440;
constexpr int buttonWidth = 90;
constexpr int buttonHeight = 26;
constexpr int gap = 8;

int browserFlags (CChooserWindow::Mode mode)
{
    return juce::FileBrowserComponent::openMode
         | (mode == CChooserWindow::Mode::folders ? juce::FileBrowserComponent::canSelectDirectories
                                                  : juce::FileBrowserComponent::canSelectFiles);
}
} // namespace

class CChooserWindow::Content : public juce::Component
{
public:
    // The browser keeps the filter as a plain pointer, so the filter must outlive this component.
    Content (int browserMode, const juce::File& startFolder, const juce::FileFilter* filter)
        : browser (browserMode, startFolder, filter, nullptr)
    {
        addAndMakeVisible (browser);
        addAndMakeVisible (openButton);
        addAndMakeVisible (cancelButton);
        openButton.addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
        cancelButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
        setSize (windowWidth, windowHeight);
    }

    void resized() override
    {
        auto area = getLocalBounds().reduced (gap);
        // The buttons are cut off first and the browser gets the rest: at 600 by 440 the reduced
        // area is 584 by 424, leaving it 424 - 26 - 8 = 390 high.
        auto buttons = area.removeFromBottom (buttonHeight);
        area.removeFromBottom (gap);
        browser.setBounds (area);
        cancelButton.setBounds (buttons.removeFromRight (buttonWidth));
        buttons.removeFromRight (gap);
        openButton.setBounds (buttons.removeFromRight (buttonWidth));
    }

    juce::FileBrowserComponent browser;
    juce::TextButton openButton { "Open" }, cancelButton { "Cancel" };
};

CChooserWindow::CChooserWindow (const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                                Mode chooserMode, Done whenDone)
    : juce::DocumentWindow (title, juce::Colours::lightgrey, juce::DocumentWindow::closeButton),
      mode (chooserMode),
      done (std::move (whenDone)),
      filter (std::make_unique<juce::WildcardFileFilter> (pattern.isEmpty() ? juce::String ("*") : pattern, "*", title))
{
    auto owned = std::make_unique<Content> (browserFlags (mode), startFolder, filter.get());
    // A plain pointer kept for access; setContentOwned below makes the window the owner, and its
    // true sizes the window to the content.
    content = owned.get();
    content->browser.addListener (this);
    content->openButton.onClick = [this] { choose(); };
    content->cancelButton.onClick = [this] { cancel(); };
    setContentOwned (owned.release(), true);
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setAlwaysOnTop (true);
    centreWithSize (getWidth(), getHeight());
    // Sets the Open button's first state, before any change is reported.
    selectionChanged();
    setVisible (true);
    toFront (true);
}

CChooserWindow::~CChooserWindow()
{
    content->browser.removeListener (this);
    // Deletes the browser now, while the filter member it points to still exists.
    clearContentComponent();
}

void CChooserWindow::finish (const juce::File& result)
{
    // An empty callback means the answer was already given, so later calls do nothing.
    if (done == nullptr)
        return;
    setVisible (false);
    // Cleared first: what the answer does may close this window again.
    auto answer = std::exchange (done, nullptr);
    // The last step, run from a local: nothing of the window is used afterwards.
    answer (result);
}

void CChooserWindow::choose()
{
    if (content->browser.currentFileIsValid())
        finish (content->browser.getSelectedFile (0));
}

void CChooserWindow::selectionChanged()
{
    content->openButton.setEnabled (content->browser.currentFileIsValid());
}

void CChooserWindow::fileDoubleClicked (const juce::File& file)
{
    // In folder mode a double-click is no answer; in file mode the file must still exist.
    if (mode == Mode::files && file.existsAsFile())
        finish (file);
}
