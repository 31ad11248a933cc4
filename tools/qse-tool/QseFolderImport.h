// A folder of samples made into an instrument: roots from note names or numbers
// in the file names (C4 = 60), velocity layers and round robins from common name
// tokens, key ranges filled between the roots.
#pragma once

#include "QseImport.h"

namespace qse
{
bool importFolder (const std::string& folderPath, const std::string& outputPath, const ImportOptions& options,
                   InstrumentEntry& instrument, ImportReport& report, std::string& error);
} // namespace qse
