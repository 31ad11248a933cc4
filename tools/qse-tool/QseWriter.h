// Writing ".qse" instrument files from a description held in memory. The writer
// uses the reader's own block types, record header and format constants.
#pragma once

#include "engine/MInstrumentFileFormat.h"
#include "engine/MParameterBlocks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qse
{
struct SampleEntry
{
    /** Stored as it stands: the WAV path (relative to the instrument file, or
        absolute) of a referenced sample, or the key of an embedded sample's record;
        embedded samples of one non-empty name share the first one's record. */
    std::string name;
    /** Embedded: the WAV whose frames become the record, unless record is given. */
    std::string sourceWav;
    /** Embedded: the record as stored (header and data), written as it is. */
    std::vector<std::uint8_t> record;
    MSampleParams params {};
};

struct GroupEntry
{
    std::string name;
    MGroupParams params {};
    std::vector<SampleEntry> samples;
};

struct InstrumentEntry
{
    std::int32_t version = MInstrumentFileFormat::currentVersion;
    bool embedded = false;
    std::string name, vendor, comment;
    MInstrumentParams params {};
    std::vector<std::uint8_t> image;
    std::string layout;
    std::vector<std::string> list;
    std::vector<GroupEntry> groups;
};

/** The blocks of a new instrument and a new group, as the engine builds them, the
    built-in layout and the engine's default texts. */
InstrumentEntry newInstrument();
GroupEntry newGroup (std::string name);

/** A sample of the WAV file with the block a freshly opened sample gets (frames,
    loop and root key from the file; root key 60 without one), answering every key
    and velocity. False when the file does not open as a WAV. */
bool sampleFromWav (const std::string& wavPath, std::string storedName, SampleEntry& sample, std::string& error);

/** Writes the instrument file; false with a reason when the description cannot be
    stored (a text too long or holding a zero byte, an embedded sample without a
    readable source, one name for two different sources) or the file cannot be written. */
bool writeInstrument (const InstrumentEntry& instrument, const std::string& path, std::string& error);
} // namespace qse
