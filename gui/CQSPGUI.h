// The plug-in's editor window.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class CQSP;

class CQSPGUI : public juce::AudioProcessorEditor,
                public juce::AsyncUpdater,
                public juce::MessageListener
{
public:
    explicit CQSPGUI (CQSP* owner);
    ~CQSPGUI() override;

    void paint (juce::Graphics& g) override;
    void handleAsyncUpdate() override {}
    void handleMessage (const juce::Message&) override {}

    void setLoadingTint (juce::Colour) {}
    void showLoadingOverlayAfter (int) {}
    void hideLoadingOverlay() {}
    void setLoadingProgress (float) {}
    void instrumentLoaded() {}

    /** The note state shared by the panel's on-screen keyboards. */
    juce::MidiKeyboardState& keyboardState() { return keys; }

private:
    CQSP* processor;
    juce::MidiKeyboardState keys;
};
