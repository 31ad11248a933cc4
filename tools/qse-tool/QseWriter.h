// Writing ".qse" instrument files from a description held in memory. The writer
// uses the reader's own block types, record header and format constants.
#pragma once

#include "engine/MInstrumentFileFormat.h"
#include "engine/MParameterBlocks.h"

#include <cstdint>
#include <functional>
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
    /** Embedded: makes the record when the file is written, for sounds that are
        not WAV files the player reads (16-bit or float data as asked). */
    std::function<bool (bool sixteenBit, std::vector<std::uint8_t>& record, std::string& error)> makeRecord;
    /** Which sound this is, for telling apart samples of one name; sourceWav when empty. */
    std::string sourceKey;
    /** The frames of the sound, where known: loops and ends are checked against it. */
    std::int64_t frames = -1;
    MSampleParams params {};

    const std::string& identity() const { return sourceKey.empty() ? sourceWav : sourceKey; }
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

/** Gives every embedded sample whose name an earlier sample of another sound holds
    a name of its own ("C4.wav" becomes "C4 2.wav"). */
void makeEmbeddedNamesUnique (InstrumentEntry& instrument);

/** Empty when the player can play every value as given; otherwise what is wrong,
    naming the group or sample and the field: values outside their ranges, key or
    velocity ranges upside down, ends and loops outside the sound. */
std::string checkPlayable (const InstrumentEntry& instrument);

/** Writes the instrument file through a temporary file renamed into place, so a
    failure leaves whatever was at the path untouched; false with a reason when the description cannot be
    stored (a text too long or holding a zero byte, an embedded sample without a
    readable source, one name for two different sources) or the file cannot be written. */
bool writeInstrument (const InstrumentEntry& instrument, const std::string& path, std::string& error);
} // namespace qse
