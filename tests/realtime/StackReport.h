// Sorts the calls an audio thread made inside a plug-in binary by where they came
// from: through our code, the plug-in's framework wrapper, or the host itself;
// prints each distinct stack.
#pragma once

#include "AudioThreadCounter.h"

#include <string>
#include <vector>

namespace qsprt
{
struct StackReport
{
    /** pluginModule: the file name of the plug-in's shared object. */
    StackReport (const std::vector<CallStack>& stacks, const std::string& pluginModule);

    int ours = 0, wrapper = 0, host = 0;
    std::string text;
};

/** Copies the demo instrument and the WAV files it streams from into the folder. */
void copyDemoInstrument (const std::string& intoFolder);
} // namespace qsprt
