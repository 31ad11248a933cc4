/*
 * Keeps a list of the living meters and ticks them from one timer, in an instance created on first
 * use. The first meter added starts the timer and removing the last one stops it.
 */
#include "gui/RLevelMeterDriver.h"

#include "gui/RLevelMeter.h"

namespace
{
RLevelMeterDriver* instance = nullptr;
}

RLevelMeterDriver::~RLevelMeterDriver()
{
    // JUCE deletes this object at shutdown; clearing the pointer lets meters destroyed later see
    // null.
    if (instance == this)
        instance = nullptr;
}

RLevelMeterDriver* RLevelMeterDriver::getInstance()
{
    if (instance == nullptr)
        instance = new RLevelMeterDriver();
    return instance;
}

RLevelMeterDriver* RLevelMeterDriver::getInstanceWithoutCreating()
{
    return instance;
}

void RLevelMeterDriver::addMeter (RLevelMeter* meter)
{
    const juce::ScopedLock sl (lock);
    meters.add (meter);
    if (meters.size() == 1)
        startTimer (intervalMs);
}

void RLevelMeterDriver::removeMeter (RLevelMeter* meter)
{
    const juce::ScopedLock sl (lock);
    meters.removeFirstMatchingValue (meter);
    if (meters.isEmpty())
        stopTimer();
}

int RLevelMeterDriver::getNumMeters() const
{
    const juce::ScopedLock sl (lock);
    return meters.size();
}

void RLevelMeterDriver::timerCallback()
{
    for (int i = 0;; ++i)
    {
        RLevelMeter* meter = nullptr;
        {
            const juce::ScopedLock sl (lock);
            // The size is read afresh each round, because the lock is released before fallStep and
            // the list may have shrunk.
            if (i >= meters.size())
                return;
            meter = meters.getUnchecked (i);
        }
        meter->fallStep();
    }
}
