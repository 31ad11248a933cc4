// The one timer of the process that lets every meter fall: 1 dB every 50 ms. It
// runs exactly while at least one meter exists.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class RLevelMeter;

class RLevelMeterDriver : public juce::Timer,
                          public juce::DeletedAtShutdown
{
public:
    ~RLevelMeterDriver() override;

    static RLevelMeterDriver* getInstance();
    static RLevelMeterDriver* getInstanceWithoutCreating();

    void addMeter (RLevelMeter* meter);
    void removeMeter (RLevelMeter* meter);
    int getNumMeters() const;

    void timerCallback() override;

    static constexpr int intervalMs = 50;

private:
    RLevelMeterDriver() = default;

    juce::CriticalSection lock;
    juce::Array<RLevelMeter*> meters;
};
