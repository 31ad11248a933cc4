#include "processor/CUserDialogs.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace
{
class NativeDialogs : public CUserDialogs
{
public:
    ~NativeDialogs() override
    {
        // An open chooser's callback is dropped with it; an open box just closes.
        choosers.clear();
        for (auto& box : boxes)
            box.deleteAndZero();
    }

    void showMessage (const juce::String& title, const juce::String& text) override
    {
        open (title, text, 1, {});
    }

    void showInformation (const juce::String& title, const juce::String& text, juce::Colour background) override
    {
        open (title, text, 2, background);
    }

    void chooseFolder (const juce::String& title, const juce::File& startFolder,
                       std::function<void (const juce::File&)> done) override
    {
        launch (title, startFolder, "*",
                juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                std::move (done));
    }

    void chooseFile (const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                     std::function<void (const juce::File&)> done) override
    {
        launch (title, startFolder, pattern,
                juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                std::move (done));
    }

private:
    void open (const juce::String& title, const juce::String& text, int buttons, std::optional<juce::Colour> background)
    {
        auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
        auto* box = lookAndFeel.createAlertWindow (title, text, "OK", "Cancel", {}, juce::MessageBoxIconType::NoIcon,
                                                  buttons, nullptr);
        if (background.has_value())
        {
            box->setColour (juce::AlertWindow::backgroundColourId, *background);
            box->setColour (juce::AlertWindow::textColourId, background->contrasting());
        }

        boxes.erase (std::remove_if (boxes.begin(), boxes.end(), [] (const auto& b) { return b == nullptr; }), boxes.end());
        boxes.emplace_back (box);
        box->enterModalState (true, nullptr, true);
    }

    // Each chooser is owned here until it answers: a chooser must outlive its
    // asynchronous run, and one still open when the plug-in goes must close with it.
    void launch (const juce::String& title, const juce::File& startFolder, const juce::String& pattern, int flags,
                 std::function<void (const juce::File&)> done)
    {
        auto& chooser = choosers.emplace_back (std::make_unique<juce::FileChooser> (title, startFolder, pattern));
        auto* raw = chooser.get();
        raw->launchAsync (flags, [this, raw, done = std::move (done)] (const juce::FileChooser& c)
        {
            const auto result = c.getResult();
            // The chooser is released only after its own callback is done with it.
            const auto found = std::find_if (choosers.begin(), choosers.end(), [raw] (const auto& p) { return p.get() == raw; });
            std::unique_ptr<juce::FileChooser> finished;
            if (found != choosers.end())
            {
                finished = std::move (*found);
                choosers.erase (found);
            }
            juce::MessageManager::callAsync ([chooser = std::shared_ptr<juce::FileChooser> (std::move (finished))] {});
            done (result);
        });
    }

    std::vector<std::unique_ptr<juce::FileChooser>> choosers;
    std::vector<juce::Component::SafePointer<juce::Component>> boxes;
};
} // namespace

std::unique_ptr<CUserDialogs> CUserDialogs::createNative()
{
    return std::make_unique<NativeDialogs>();
}
