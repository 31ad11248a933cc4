// What an instrument file holds, read without loading any sound: the header,
// blocks, groups, samples and records, and which sounds are missing or unreadable.
#pragma once

#include "engine/MParameterBlocks.h"
#include "sound/MEmbeddedRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qse
{
struct InspectedSample
{
    std::string name;
    /** Referenced samples: where the player looks for the WAV file. */
    std::string path;
    MSampleParams params {};
    /** Embedded samples: where the record begins and what its header says. */
    std::int64_t recordOffset = -1;
    MEmbeddedRecordHeader record;
    /** The bytes the record takes here; 0 when it is an earlier sample's. */
    std::int64_t recordBytes = 0;
    bool sharesRecord = false;
    /** Empty when the sound is there and readable; otherwise why it will not play. */
    std::string problem;
};

struct InspectedGroup
{
    std::string name;
    MGroupParams params {};
    std::vector<InspectedSample> samples;
};

struct Inspection
{
    std::string path;
    std::int64_t fileBytes = 0;
    std::int32_t version = 0;
    bool embedded = false;
    std::string name, vendor, comment;
    MInstrumentParams params {};
    std::int64_t imageBytes = 0;
    std::int64_t layoutBytes = 0;
    std::vector<std::string> list;
    std::vector<InspectedGroup> groups;
    /** Bytes after the last group, which the player does not read. */
    std::int64_t trailingBytes = 0;
    /** Empty when the whole file was read; otherwise what stopped the walk, at errorOffset. */
    std::string error;
    std::int64_t errorOffset = 0;

    bool complete() const { return error.empty(); }
};

Inspection inspectInstrument (const std::string& path);

/** A readable report: header, every named parameter, groups and samples. */
std::string describeText (const Inspection& inspection);
/** The same as a JSON document. */
std::string describeJson (const Inspection& inspection);
} // namespace qse
