// The WAV files that instruments under attack may name: written once per process
// into the scratch folder, beside the instrument file the input becomes.
#pragma once

#include <string>
#include <vector>

namespace qspfuzz
{
/** The names, relative to the scratch folder, of the WAV files written there. */
const std::vector<std::string>& sampleWavNames();

/** Writes them (once); returns the scratch folder. */
const std::string& writeSampleWavs();
} // namespace qspfuzz
