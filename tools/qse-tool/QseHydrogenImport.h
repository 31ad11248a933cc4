// Hydrogen drum kits (drumkit.xml) made into instruments: each instrument a group
// on its own key, its layers by velocity, gains and pans carried over, mute
// groups as chokes.
#pragma once

#include "QseImport.h"

namespace qse
{
bool importHydrogenKit (const std::string& kitPath, const std::string& outputPath, const ImportOptions& options,
                        InstrumentEntry& instrument, ImportReport& report, std::string& error);
} // namespace qse
