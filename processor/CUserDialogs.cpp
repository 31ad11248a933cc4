#include "processor/CUserDialogs.h"

namespace
{
class NativeDialogs : public CUserDialogs
{
public:
    void showMessage (const juce::String& title, const juce::String& text) override
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, title, text);
    }

    void chooseFolder (const juce::String& title, const juce::File& startFolder,
                       std::function<void (const juce::File&)> done) override
    {
        launch (std::make_unique<juce::FileChooser> (title, startFolder, "*"),
                juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                std::move (done));
    }

    void chooseFile (const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                     std::function<void (const juce::File&)> done) override
    {
        launch (std::make_unique<juce::FileChooser> (title, startFolder, pattern),
                juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                std::move (done));
    }

private:
    // A chooser must outlive its asynchronous run: the callback owns it.
    static void launch (std::unique_ptr<juce::FileChooser> chooser, int flags, std::function<void (const juce::File&)> done)
    {
        auto* raw = chooser.get();
        raw->launchAsync (flags, [owned = std::shared_ptr<juce::FileChooser> (std::move (chooser)), done] (const juce::FileChooser& c)
        {
            done (c.getResult());
        });
    }
};
} // namespace

CUserDialogs& CUserDialogs::native()
{
    static NativeDialogs dialogs;
    return dialogs;
}
