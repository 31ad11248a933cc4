// SoundFont 2 presets made into instruments: every zone pair of a preset and its
// instruments becomes a sample with intersected ranges and summed generators;
// linked stereo halves become stereo samples.
#pragma once

#include "QseImport.h"

#include <utility>
#include <vector>

namespace qse
{
/** One instrument (with the path it goes to) for the chosen preset, or for every
    preset, each named after its preset in the folder of outputPath. */
bool importSf2 (const std::string& sf2Path, const std::string& outputPath, const ImportOptions& options, const std::string& preset,
                std::vector<std::pair<std::string, InstrumentEntry>>& instruments, ImportReport& report, std::string& error);
} // namespace qse
