#include "platform/QspLimits.h"
#include "platform/QspPlatform.h"
#include "processor/CQSP.h"

// The framework's plug-in factory hook. Instruments keep many sample files open
// while loading and streaming, so the open-file limit goes up first.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    qsp::raiseOpenFileLimit (qsp::limits::openFileLimit);
    return new CQSP();
}
