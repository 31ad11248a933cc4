// SFZ files made into instruments: regions become samples, grouped by the
// player's groups where the SFZ asks for round robins, random choice, key switches
// or release triggers.
#pragma once

#include "QseImport.h"

namespace qse
{
bool importSfz (const std::string& sfzPath, const std::string& outputPath, const ImportOptions& options,
                InstrumentEntry& instrument, ImportReport& report, std::string& error);
} // namespace qse
