/*
 * Builds instrument descriptions in memory, checks them and writes them out as instrument files.
 * New instruments and groups start from the engine's own values, and samples from the figures of a
 * WAV file. makeEmbeddedNamesUnique and checkPlayable are separate steps for the caller:
 * writeInstrument runs neither and only refuses what cannot be stored. It checks the texts, then
 * streams header, groups and samples in one forward pass and commits the file at the end. One map
 * of stored names spans all groups, so a named sound's record is written where the name first
 * occurs.
 */
#include "QseWriter.h"

#include "QseFieldGuide.h"
#include "QseReplacingFile.h"
#include "engine/MDefaultLayout.h"
#include "engine/MInstrument.h"
#include "platform/QspLimits.h"
#include "platform/QspPlatform.h"
#include "sound/MLittleEndian.h"
#include "sound/MWaveFile.h"

#include <map>
#include <memory>

namespace format = MInstrumentFileFormat;

namespace qse
{
namespace
{
struct Defaults
{
    MInstrumentParams instrument {};
    MGroupParams group {};
    std::string name, vendor;
};

// Taken from a real instrument so that the tool cannot drift from the engine.
const Defaults& defaults()
{
    // The static is filled on the first call and kept for the rest of the run. The scratch
    // instrument ends with the lambda, so the values are copied out of it and no pointer into it
    // is kept.
    static const Defaults values = []
    {
        Defaults d;
        MInstrument scratch;
        d.instrument = scratch.params;
        d.group = scratch.addGroup ({})->params;
        d.name = scratch.name;
        d.vendor = scratch.vendor;
        return d;
    }();
    return values;
}

// Once a write through bytes() fails, ok stays false and later calls write nothing, so callers can
// chain writes and test ok once at the end. The stream is borrowed: this class never closes it.
class FileWriter
{
public:
    explicit FileWriter (std::FILE* target) : file (target) {}

    // A size of zero skips fwrite, because an empty vector's data() may be null.
    void bytes (const void* data, std::size_t size) { ok = ok && (size == 0 || std::fwrite (data, 1, size, file) == size); }
    void u8 (std::uint8_t value) { bytes (&value, 1); }
    // Stored low byte first whatever the machine: 258 becomes 02 01 00 00.
    void i32 (std::int32_t value)
    {
        std::uint8_t le[4];
        qsp::storeLE32 (le, (std::uint32_t) value);
        bytes (le, 4);
    }
    // The extra byte is the terminator that c_str() guarantees, so "C4" takes three bytes. A zero
    // inside the text would end it early for a reader, which is why checkText refuses one.
    void text (const std::string& value) { bytes (value.c_str(), value.size() + 1); }
    // Copies the struct's memory as it stands, padding included. Adding, reordering or resizing a
    // field of a block type therefore changes the file format.
    template <typename Block>
    void block (const Block& value) { bytes (&value, sizeof (Block)); }

    std::FILE* file;
    bool ok = true;
};

// The limit includes the terminator: with maxBytes at 256, a text of 255 bytes passes and one of
// 256 fails. The error is set only on failure.
bool checkText (const std::string& value, std::size_t maxBytes, const std::string& what, std::string& error)
{
    if (value.find ('\0') != std::string::npos)
        error = what + " holds a zero byte";
    else if (value.size() + 1 > maxBytes)
        error = what + " is longer than " + std::to_string (maxBytes - 1) + " bytes";
    else
        return true;
    return false;
}

bool checkEntry (const InstrumentEntry& instrument, std::string& error)
{
    if (! checkText (instrument.name, qsp::limits::maxFileTextBytes, "the name", error)
        || ! checkText (instrument.vendor, qsp::limits::maxFileTextBytes, "the vendor", error)
        || ! checkText (instrument.comment, qsp::limits::maxFileTextBytes, "the comment", error)
        || ! checkText (instrument.layout, qsp::limits::maxFileLayoutBytes, "the layout", error))
        return false;
    // The image's length is stored as a signed 32-bit number, so a larger one could not be written
    // truthfully.
    if (instrument.image.size() > (std::size_t) INT32_MAX)
        return (error = "the image is larger than 2 GiB"), false;
    for (const auto& entry : instrument.list)
        if (! checkText (entry, qsp::limits::maxFileTextBytes, "a list entry", error))
            return false;
    for (const auto& group : instrument.groups)
    {
        // Only the first 40 bytes of the name are quoted, since the name may be refused for being
        // far too long.
        if (! checkText (group.name, qsp::limits::maxFileTextBytes, "group name \"" + group.name.substr (0, 40) + "\"", error))
            return false;
        for (const auto& sample : group.samples)
            if (! checkText (sample.name, qsp::limits::maxFileTextBytes, "sample name \"" + sample.name.substr (0, 40) + "\"", error))
                return false;
    }
    return true;
}

/** Writes the record of an embedded sample whose name has not been stored before. */
bool writeRecord (FileWriter& out, const SampleEntry& sample, std::int32_t recordFormat, std::string& error)
{
    // The sources are tried in order: a finished record, then makeRecord, then the WAV file. A
    // finished record goes out unchanged, without a look at recordFormat.
    if (! sample.record.empty())
    {
        out.bytes (sample.record.data(), sample.record.size());
        return true;
    }
    if (sample.makeRecord)
    {
        // The record is made in memory first, so a failing makeRecord adds no partial record to
        // the stream.
        std::vector<std::uint8_t> made;
        if (! sample.makeRecord (recordFormat == 2, made, error))
            return false;
        out.bytes (made.data(), made.size());
        return true;
    }

    MWaveFile wave;
    if (! wave.open (sample.sourceWav, nullptr, 0))
        return (error = "cannot read \"" + sample.sourceWav + "\" as a WAV file"), false;
    // This writes to the same stdio stream as FileWriter, so the record lands right after the
    // sample's name, but it bypasses bytes() and leaves ok as it was.
    wave.writeRecord (out.file, recordFormat);
    return true;
}

// Each sample is stored as name, record if one is due, then parameter block. The map points at
// entries inside the instrument, which must stay in place until the last group is written.
bool writeSamples (FileWriter& out, const InstrumentEntry& instrument, const GroupEntry& group,
                   std::map<std::string, const SampleEntry*>& stored, std::string& error)
{
    const std::int32_t recordFormat = format::recordFormat (instrument.params.sixteenBitSetting != 0);
    out.i32 ((std::int32_t) group.samples.size());
    for (const auto& sample : group.samples)
    {
        out.text (sample.name);
        if (instrument.embedded)
        {
            // An unnamed sample never shares, so each one gets its own record. Of two samples
            // named "C4.wav" with the same sound, the first writes name, record and block, the
            // second only name and block. If their sounds differ, writing fails, because one name
            // can lead to only one record.
            const auto earlier = sample.name.empty() ? stored.end() : stored.find (sample.name);
            if (earlier == stored.end())
            {
                if (! writeRecord (out, sample, recordFormat, error))
                    return false;
                if (! sample.name.empty())
                    stored.emplace (sample.name, &sample);
            }
            else if (earlier->second->identity() != sample.identity() || earlier->second->record != sample.record)
            {
                error = "the sample name \"" + sample.name + "\" names two different sounds";
                return false;
            }
        }
        out.block (sample.params);
    }
    return true;
}
} // namespace

InstrumentEntry newInstrument()
{
    InstrumentEntry instrument;
    instrument.params = defaults().instrument;
    instrument.name = defaults().name;
    instrument.vendor = defaults().vendor;
    instrument.layout = MDefaultLayout::text();
    return instrument;
}

GroupEntry newGroup (std::string name)
{
    GroupEntry group;
    group.name = std::move (name);
    group.params = defaults().group;
    return group;
}

bool sampleFromWav (const std::string& wavPath, std::string storedName, SampleEntry& sample, std::string& error)
{
    MWaveFile wave;
    if (! wave.open (wavPath, nullptr, 0))
        return (error = "cannot read \"" + wavPath + "\" as a WAV file"), false;

    // Cleared only after the file has opened, so a failure leaves the caller's sample as it was.
    sample = {};
    sample.name = std::move (storedName);
    sample.sourceWav = wavPath;
    auto& p = sample.params;
    p.lowKey = 0;
    p.highKey = 127;
    p.lowVelocity = 0;
    p.highVelocity = 127;
    p.rootKey = wave.hasSampleChunk() ? wave.getRootKey() : 60;
    sample.frames = wave.getNumFrames();
    // endFrame is the last frame itself, not one past it: 48000 frames give 47999. An empty file
    // gives 0, where subtracting would wrap to a huge unsigned number.
    p.endFrame = wave.getNumFrames() > 0 ? (std::uint64_t) (wave.getNumFrames() - 1) : 0;
    p.releaseMs = 100.0f;
    if (wave.hasLoop())
    {
        p.loopMode = storedNumber (MLoopMode::loop);
        // A negative position is raised to 0 before the cast, which would otherwise turn it into a
        // huge frame number.
        p.loopStart = (std::uint64_t) std::max<std::int64_t> (0, wave.getLoopStart());
        p.loopEnd = (std::uint64_t) std::max<std::int64_t> (0, wave.getLoopEnd());
    }
    else
    {
        p.loopEnd = p.endFrame;
    }
    return true;
}

bool writeInstrument (const InstrumentEntry& instrument, const std::string& path, std::string& error)
{
    // Done before the file is opened, so a description with an unusable text creates no file. It
    // also makes the image size fit the 32-bit cast below.
    if (! checkEntry (instrument, error))
        return false;

    ReplacingFile file (path);
    if (file.stream() == nullptr)
        return (error = "cannot write \"" + path + "\""), false;

    FileWriter out (file.stream());
    out.bytes (format::magic, sizeof (format::magic));
    out.i32 (instrument.version);
    out.u8 (instrument.embedded ? 1 : 0);
    out.text (instrument.name);
    out.text (instrument.vendor);
    out.block (instrument.params);
    out.text (instrument.comment);
    out.i32 ((std::int32_t) instrument.image.size());
    out.bytes (instrument.image.data(), instrument.image.size());
    out.text (instrument.layout);
    out.i32 ((std::int32_t) instrument.list.size());
    for (const auto& entry : instrument.list)
        out.text (entry);

    out.i32 ((std::int32_t) instrument.groups.size());
    std::map<std::string, const SampleEntry*> stored;
    for (const auto& group : instrument.groups)
    {
        out.text (group.name);
        out.block (group.params);
        if (! writeSamples (out, instrument, group, stored, error))
            return false;
    }

    // Records are copied by the sound file itself, so the stream's error flag covers them.
    if (! out.ok)
        return (error = "writing \"" + path + "\" failed"), false;
    // The commit comes after the test of ok, so a short write never replaces an existing file.
    return file.commit (error);
}

void makeEmbeddedNamesUnique (InstrumentEntry& instrument)
{
    // The names of referenced samples are paths to their WAV files, so changing one would lose the
    // sound.
    if (! instrument.embedded)
        return;
    std::map<std::string, const SampleEntry*> owners;
    for (auto& group : instrument.groups)
        for (auto& sample : group.samples)
        {
            if (sample.name.empty())
                continue;
            // A name without a dot, or with its only dot in front, counts as all stem: ".wav"
            // would become ".wav 2".
            const auto dot = sample.name.find_last_of ('.');
            const auto stem = dot == std::string::npos || dot == 0 ? sample.name : sample.name.substr (0, dot);
            const auto extension = stem.size() == sample.name.size() ? std::string() : sample.name.substr (stem.size());
            // Counts up until the name is free or already belongs to the same sound. With three
            // different sounds all named "C4.wav", the second becomes "C4 2.wav" and the third,
            // finding both taken, "C4 3.wav". Another sample of the second sound under the old
            // name also ends at "C4 2.wav" and shares its record.
            for (int n = 2;; ++n)
            {
                // emplace looks the name up and claims it in one step. The map keeps sample
                // addresses, so groups and samples must not be added or removed during the walk.
                const auto [owner, fresh] = owners.emplace (sample.name, &sample);
                if (fresh || (owner->second->identity() == sample.identity() && owner->second->record == sample.record))
                    break;
                sample.name = stem + " " + std::to_string (n) + extension;
            }
        }
}

std::string checkPlayable (const InstrumentEntry& instrument)
{
    // Checks stop at the first problem, so the caller learns of one at a time. For each block,
    // single values are checked before they are compared with each other.
    if (auto problem = checkRanges (Block::instrument, &instrument.params, "the instrument"); ! problem.empty())
        return problem;
    for (const auto& group : instrument.groups)
    {
        const auto where = "group \"" + group.name + "\"";
        const auto& g = group.params;
        if (auto problem = checkRanges (Block::group, &g, where); ! problem.empty())
            return problem;
        if (g.lowKey > g.highKey)
            return where + ": field \"lowKey\" " + std::to_string (g.lowKey) + " is above \"highKey\" " + std::to_string (g.highKey);
        if (g.lowVelocity > g.highVelocity)
            return where + ": field \"lowVelocity\" " + std::to_string (g.lowVelocity) + " is above \"highVelocity\" "
                 + std::to_string (g.highVelocity);

        for (const auto& sample : group.samples)
        {
            const auto at = "sample \"" + sample.name + "\" of " + where;
            const auto& p = sample.params;
            if (auto problem = checkRanges (Block::sample, &p, at); ! problem.empty())
                return problem;
            if (p.lowKey > p.highKey)
                return at + ": field \"lowKey\" " + std::to_string (p.lowKey) + " is above \"highKey\" " + std::to_string (p.highKey);
            if (p.lowVelocity > p.highVelocity)
                return at + ": field \"lowVelocity\" " + std::to_string (p.lowVelocity) + " is above \"highVelocity\" "
                     + std::to_string (p.highVelocity);
            if (p.startFrame > p.endFrame)
                return at + ": field \"startFrame\" " + std::to_string (p.startFrame) + " is after \"endFrame\" "
                     + std::to_string (p.endFrame);
            // A negative count means the length is unknown, so the end and loop cannot be compared
            // with the sound.
            if (sample.frames < 0)
                continue;
            const auto frames = (std::uint64_t) sample.frames;
            // endFrame names a frame that is played, so a sound of 1000 frames allows at most 999.
            // An empty sound is let through here, as it has no last frame.
            if (frames > 0 && p.endFrame >= frames)
                return at + ": field \"endFrame\" " + std::to_string (p.endFrame) + " is beyond the sound's last frame "
                     + std::to_string (frames - 1);
            // Loop points matter only in loop mode. Unlike endFrame, loopEnd may equal the frame
            // count: with 1000 frames, 0 to 1000 passes, while 0 to 1001 and 500 to 500 fail. An
            // empty sound in loop mode always fails.
            if (p.loopModeNow() == MLoopMode::loop && (p.loopEnd > frames || p.loopStart >= p.loopEnd))
                return at + ": the loop " + std::to_string (p.loopStart) + " to " + std::to_string (p.loopEnd)
                     + " (fields \"loopStart\", \"loopEnd\") lies outside the sound's " + std::to_string (frames) + " frames";
        }
    }
    return {};
}
} // namespace qse
