// The samples the loaded instrument goes without, as the information box lists them.
#include "processor/CQSP.h"

#include "platform/QspLimits.h"
#include "processor/CInstrumentText.h"

#include <algorithm>

// Starts with a blank line because the text is appended to the version lines; with nothing missing
// it adds nothing.
juce::String CQSP::missingSamplesText (const std::vector<MMissingSample>& missing)
{
    if (missing.empty())
        return {};

    juce::String text = "\n\nSamples not found: " + juce::String ((juce::int64) missing.size());
    const auto listed = std::min (missing.size(), qsp::limits::maxListedMissingSamples);
    for (size_t i = 0; i < listed; ++i)
        text << "\n" << CInstrumentText::fromBytes (missing[i].path);
    // listed never exceeds the size, so the unsigned subtraction cannot wrap: 7 missing with 5
    // listed ends in "... and 2 more".
    if (missing.size() > listed)
        text << "\n... and " << juce::String ((juce::int64) (missing.size() - listed)) << " more";
    return text;
}
