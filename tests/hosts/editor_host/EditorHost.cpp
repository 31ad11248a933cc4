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

// How long the window waits for the window manager's report of a size it asked
// for before it asks again.
constexpr int sizeRetryMs = 100;

class EditorWindow : public juce::DocumentWindow, private juce::Timer
{
public:
    // The native window is made and mapped once it has its size and place: made at
    // once, it would be mapped at the default 128 x 128 when the native title bar
    // recreates it, and the size asked for next would race the window manager's
    // placing of it.
    explicit EditorWindow (juce::AudioProcessorEditor& editorToShow)
        : juce::DocumentWindow (editorToShow.getAudioProcessor()->getName(), juce::Colours::darkgrey, allButtons, false),
          editor (editorToShow),
          editorArea (editorToShow.getLocalBounds())
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&editor, true);
        setTopLeftPosition (40, 40);
        addToDesktop();
        setVisible (true);
        toFront (true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::quit(); }

private:
    // The editor sized itself: the window follows it.
    void childBoundsChanged (juce::Component* child) override
    {
        if (child == &editor && ! fittingTheEditor)
            editorArea = editor.getLocalBounds();
        juce::DocumentWindow::childBoundsChanged (child);
    }

    // JUCE takes the window's geometry from the X server whenever the window manager
    // reports one, also while a size it asked for is still on its way to the manager,
    // and fits the editor into that older size; its next first paint asks for that
    // size again, and the window keeps it. The editor's own size is asked for again
    // unless a later report brings it.
    void resized() override
    {
        {
            const juce::ScopedValueSetter<bool> fitting (fittingTheEditor, true);
            juce::DocumentWindow::resized();
        }
        if (editor.getLocalBounds() != editorArea)
            startTimer (sizeRetryMs);
    }

    void timerCallback() override
    {
        stopTimer();
        if (editor.getLocalBounds() != editorArea)
            editor.setSize (editorArea.getWidth(), editorArea.getHeight());
    }

    juce::AudioProcessorEditor& editor;
    juce::Rectangle<int> editorArea;
    bool fittingTheEditor = false;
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
