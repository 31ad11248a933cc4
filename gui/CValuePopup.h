// A small box beside the knob or fader under the mouse, or being dragged, that
// reads out its setting's name and value. Drawn in the instrument's colours; it
// never takes the mouse itself.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class CValuePopup : public juce::Component,
                    private juce::Timer
{
public:
    /** `read` gives the text for a control; `space` is the component whose
        coordinates the popup is placed in (the panel the controls sit on). */
    CValuePopup (std::function<juce::String (const juce::Component&)> read, juce::Component& space);
    ~CValuePopup() override;

    /** Shows the popup for this control while it is hovered or dragged. */
    void watch (juce::Component& control);
    void setColours (juce::Colour background, juce::Colour text);
    /** The control being read out, null while hidden. */
    juce::Component* shownFor() const { return target.getComponent(); }
    void hide();

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    static constexpr int refreshIntervalMs = 50;
    static constexpr float fontHeight = 14.0f;
    static constexpr int padding = 6, height = 20, gap = 3;

private:
    void showFor (juce::Component* control);
    void refresh();
    void timerCallback() override { refresh(); }

    std::function<juce::String (const juce::Component&)> read;
    juce::Component& space;
    juce::Component::SafePointer<juce::Component> target;
    juce::String text;
    juce::Colour background { 0xff2b2d31 }, textColour { juce::Colours::white };
};
