/*
 * Shows message boxes and choosers as ordinary non-modal windows, all owned by one list. A window
 * leaves that list in one of two ways: release takes it out when it has been answered, or closeAll
 * takes out all of them at once. In both cases it is off the list before any answer runs, so an
 * answer may open further dialogs. Destruction comes last, after the window's own callback has
 * returned.
 */
#include "processor/CUserDialogs.h"

#include "processor/CChooserWindow.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace
{
/** False without a display (a scanner, a render server): no window can be shown. */
bool canShowWindows()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

class NativeDialogs : public CUserDialogs
{
public:
    // Choosers still open are cancelled here, so their callbacks can run during destruction and
    // what they use must still exist.
    ~NativeDialogs() override { closeAll(); }

    void showMessage (const juce::String& title, const juce::String& text) override
    {
        open (title, text, { "OK" }, {});
    }

    void showInformation (const juce::String& title, const juce::String& text, juce::Colour background) override
    {
        // No callback is passed, so either button merely closes the box.
        open (title, text, { "OK", "Cancel" }, background);
    }

    void ask (const juce::String& title, const juce::String& question, std::function<void (bool)> answer) override
    {
        // Buttons are numbered from 1 in the order listed, so 1 is "Yes" and 2 is "No".
        open (title, question, { "Yes", "No" }, {}, [answer = std::move (answer)] (int pressed) { answer (pressed == 1); });
    }

    void chooseFolder (const juce::String& title, const juce::File& startFolder,
                       std::function<void (const juce::File&)> done) override
    {
        launch (title, startFolder, "*", CChooserWindow::Mode::folders, std::move (done));
    }

    void chooseFile (const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                     std::function<void (const juce::File&)> done) override
    {
        launch (title, startFolder, pattern, CChooserWindow::Mode::files, std::move (done));
    }

    void closeAll() override
    {
        // Taken out first: a chooser's answer may open another dialog, which stays.
        auto closing = std::move (windows);
        windows.clear();
        // The windows still belong to the local list here. When a chooser's answer calls release,
        // it finds nothing in the member list and returns, so the chooser is not destroyed while
        // cancel is running. Message boxes are dropped without an answer.
        for (auto& window : closing)
            if (auto* chooser = dynamic_cast<CChooserWindow*> (window.get()))
                chooser->cancel();
        closing.clear();
    }

private:
    // The boxes are not modal, for the reason the chooser window gives.
    /** `pressed` hears the number of the button pressed (1 for the first), after
        the box went; not when the box is closed by closeAll. */
    void open (const juce::String& title, const juce::String& text, std::vector<juce::String> buttons,
               std::optional<juce::Colour> background, std::function<void (int)> pressed = {})
    {
        if (! canShowWindows())
            return;

        auto box = std::make_unique<juce::AlertWindow> (title, text, juce::MessageBoxIconType::NoIcon);
        for (size_t i = 0; i < buttons.size(); ++i)
        {
            const bool last = i + 1 == buttons.size();
            // Return presses the first button and Escape the last; a lone "OK" is both and gets
            // both keys.
            box->addButton (buttons[i], (int) i + 1, i == 0 ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress(),
                            last ? juce::KeyPress (juce::KeyPress::escapeKey) : juce::KeyPress());
        }
        if (background.has_value())
        {
            box->setColour (juce::AlertWindow::backgroundColourId, *background);
            // The text colour is derived from the background so that it stays legible on whatever
            // colour the caller gives.
            box->setColour (juce::AlertWindow::textColourId, background->contrasting());
        }

        auto* raw = box.get();
        int number = 0;
        // Counts only the children that are buttons, so other children do not shift the numbers.
        // Assigning onClick replaces any handler the box had set on the button.
        for (auto* child : raw->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                button->onClick = [this, raw, pressed, n = ++number]
                {
                    // Released before the answer runs, so a closeAll made from within the answer
                    // no longer finds this box. The button and this lambda stay alive meanwhile,
                    // because release defers the deletion.
                    release (raw);
                    if (pressed)
                        pressed (n);
                };

        raw->setAlwaysOnTop (true);
        raw->setVisible (true);
        raw->toFront (true);
        windows.push_back (std::move (box));
    }

    void launch (const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                 CChooserWindow::Mode mode, std::function<void (const juce::File&)> done)
    {
        if (! canShowWindows())
        {
            done ({});
            return;
        }
        // The window answers once and then goes (unless closeAll already took it).
        auto self = std::make_shared<juce::Component*> (nullptr);
        // The callback needs the chooser's address, which does not exist until the constructor
        // returns. It therefore captures a shared slot that is filled in just afterwards.
        auto chooser = std::make_unique<CChooserWindow> (title, startFolder, pattern, mode,
            [this, self, done = std::move (done)] (const juce::File& result)
            {
                release (*self);
                done (result);
            });
        *self = chooser.get();
        windows.push_back (std::move (chooser));
    }

    /** A window whose button was pressed goes once its own callback is done with it. */
    void release (juce::Component* window)
    {
        const auto found = std::find_if (windows.begin(), windows.end(), [window] (const auto& w) { return w.get() == window; });
        // closeAll has already taken the window and will destroy it itself.
        if (found == windows.end())
            return;
        // Ownership moves to a shared pointer because callAsync takes a std::function, whose
        // captures must be copyable.
        std::shared_ptr<juce::Component> finished (std::move (*found));
        windows.erase (found);
        finished->setVisible (false);
        // The empty lambda exists only to hold the last reference: the window is deleted on a
        // later message, once the click handler running inside it has returned.
        juce::MessageManager::callAsync ([finished] {});
    }

    std::vector<std::unique_ptr<juce::Component>> windows;
};
} // namespace

std::unique_ptr<CUserDialogs> CUserDialogs::createNative()
{
    return std::make_unique<NativeDialogs>();
}
