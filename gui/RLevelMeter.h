// A level meter that lights part of its picture (bar) or fades it in (fading
// display). Levels rise through setLevelDb and fall 1 dB per driver tick. A new
// meter rests at silence, so a panel built after a load shows what plays, not a
// sweep from full scale.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class RLevelMeter : public juce::Component
{
public:
    /** The level of silence: where a new meter rests, and what the editor shows for no signal. */
    static constexpr float silenceDb = -100.0f;

    explicit RLevelMeter (const juce::Image& picture = {});
    ~RLevelMeter() override;

    void setImage (const juce::Image& picture);
    void setFading (bool shouldFade);
    void setMinimumDb (float decibels);
    /** Only while the current maximum lies above the minimum. */
    void setMaximumDb (float decibels);
    /** Only raises the level. */
    void setLevelDb (float decibels);
    float getLevelDb() const { return levelDb; }
    float getMinimumDb() const { return minimumDb; }
    float getMaximumDb() const { return maximumDb; }
    bool isFading() const { return fading; }

    /** The driver's tick: 1 dB down while at or above the minimum. */
    void fallStep();

    void paint (juce::Graphics& g) override;

protected:
    juce::Image picture;
    bool fading = false;
    float minimumDb = -30.0f;
    float maximumDb = 0.0f;
    float levelDb = silenceDb;
    bool horizontal = false;
    bool doubleResolution = false;

    int scale() const { return doubleResolution ? 2 : 1; }
};
