// A plug-in host built on JUCE's hosting classes that does what a DAW does when
// the user opens the instrument's window: loads the built VST3, prepares it and
// shows its editor in a top-level window titled with the plug-in's name, the
// window following the editor's size. No audio device: the host's engine is stopped.
//   qsp_editor_host <plug-in.vst3>
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

class EditorWindow : public juce::DocumentWindow
{
public:
    // The native window is made and mapped once it has its size and place. Made at
    // once, the window would be mapped at the default 128 x 128 when the native title
    // bar recreates it; the size asked for next then races the window manager's
    // placing of it, JUCE takes the older geometry it reads back meanwhile, and its
    // first paint asks for that geometry again, which the window then keeps.
    explicit EditorWindow (juce::AudioProcessorEditor& editor)
        : juce::DocumentWindow (editor.getAudioProcessor()->getName(), juce::Colours::darkgrey, allButtons, false)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&editor, true);
        setTopLeftPosition (40, 40);
        addToDesktop();
        setVisible (true);
        toFront (true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::quit(); }
};

class EditorHostApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "qsp_editor_host"; }
    const juce::String getApplicationVersion() override { return "1"; }

    void initialise (const juce::String& commandLine) override
    {
        const auto location = commandLine.unquoted().trim();
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, location);
        juce::String error;
        for (auto* description : found)
            if (description->name == "KELDA-TRACE-V.01")
                plugin = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
        if (plugin == nullptr)
        {
            std::cerr << "qsp_editor_host: cannot load " << location << ": " << error << "\n";
            setApplicationReturnValue (1);
            quit();
            return;
        }
        plugin->enableAllBuses();
        plugin->prepareToPlay (sampleRate, blockSize);
        editor.reset (plugin->createEditorIfNeeded());
        if (editor == nullptr)
        {
            std::cerr << "qsp_editor_host: the plug-in has no editor\n";
            setApplicationReturnValue (1);
            quit();
            return;
        }
        window = std::make_unique<EditorWindow> (*editor);
    }

    void shutdown() override
    {
        window.reset();
        editor.reset();
        if (plugin != nullptr)
            plugin->releaseResources();
        plugin.reset();
    }

private:
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<EditorWindow> window;
};
} // namespace

START_JUCE_APPLICATION (EditorHostApplication)
