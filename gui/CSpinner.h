// A busy indicator: twelve faint petals in a circle, lit one after another, each
// lit petal fading out over half a second.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CSpinner : public juce::Component,
                 public juce::Timer
{
public:
    CSpinner();

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    bool isSpinning() const { return isTimerRunning(); }
    int nextPetal() const { return petalIndex; }

    static constexpr int tickMs = 75;

    /** One lit petal. Deleting a visible petal leaves its image fading on screen. */
    class ProgressPetal : public juce::Component
    {
    public:
        ProgressPetal (const juce::Path& outline, const juce::AffineTransform& transform);
        ~ProgressPetal() override;
        void paint (juce::Graphics& g) override;

    private:
        juce::AffineTransform transform;
        juce::Path outline;
    };

    void timerCallback() override;

private:
    void layOutPetal();
    juce::AffineTransform rotation (int index) const;

    float petalX = 0, petalY = 0, petalWidth = 0, petalHeight = 0;
    juce::Path petal;
    int petalIndex = 0;
    juce::Array<float> angles;
};
