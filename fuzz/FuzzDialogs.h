// Dialogs for fuzz targets of the plug-in: message boxes are counted, choosers
// are answered at once as cancelled.
#pragma once

#include "processor/CUserDialogs.h"

namespace qspfuzz
{
class SilentDialogs : public CUserDialogs
{
public:
    void showMessage (const juce::String&, const juce::String&) override { ++messages; }
    void chooseFolder (const juce::String&, const juce::File&, std::function<void (const juce::File&)> done) override
    {
        done ({});
    }
    void chooseFile (const juce::String&, const juce::File&, const juce::String&,
                     std::function<void (const juce::File&)> done) override
    {
        done ({});
    }

    int messages = 0;
};
} // namespace qspfuzz
