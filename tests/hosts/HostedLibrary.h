// An instrument library for hosted plug-ins: a fresh home folder whose settings
// file names a library folder, and instruments that sound a sine, written into it.
#pragma once

#include "support/HomeFolder.h"

#include <string>
#include <vector>

namespace qsptest
{
class HostedLibrary
{
public:
    /** A new home folder (HOME and XDG_CONFIG_HOME until destroyed) whose
        settings file names the library folder. */
    HostedLibrary();

    /** Writes an instrument whose groups each play a one-second sine of the given
        peak (four cycles per 512 frames) on every key into the library; its groups
        are switched manually and all active. The last group's voices are copied to
        the auxiliary bus given (0: main only). */
    std::string addInstrument (const std::string& fileName, const std::string& name, float amplitude, int groups = 1,
                               int lastGroupBus = 0);

    HomeFolder home;
    std::string folder;
};

/** The root mean square of the samples. */
double rms (const float* samples, int count);

/** The mean of the blocks' levels when they agree within 1 %, otherwise -1. */
double steadyLevel (const std::vector<double>& blockLevels);
} // namespace qsptest
