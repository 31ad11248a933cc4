// Reads an SFZ file into its regions: headers, inheritance from <global>,
// <master> and <group>, #define and #include, comments and values with spaces.
#pragma once

#include "QseImportReport.h"

#include <map>
#include <string>
#include <vector>

namespace qse
{
struct SfzValue
{
    std::string text;
    std::string where; // "file.sfz:line"
};

struct SfzRegion
{
    /** Every opcode that applies, inherited ones included; the region's own win. */
    std::map<std::string, SfzValue> opcodes;
    std::string defaultPath;
    int groupOrdinal = 0; // which <group> (or <master>) header the region came under
    std::string where;
};

struct SfzFile
{
    std::vector<SfzRegion> regions;
    std::map<std::string, SfzValue> control;
};

/** False with a reason when the file cannot be read; constructs the parser skips
    (unknown headers, include loops, malformed text) go to the report. */
bool parseSfz (const std::string& path, SfzFile& sfz, ImportReport& report, std::string& error);
} // namespace qse
