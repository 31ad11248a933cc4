// Reading ".qse" instrument files into the model. The file is outside input: every
// count, size and string is checked against the bytes that remain, and a file that
// breaks off or holds impossible values fails the load with the model cleared.
#include "engine/MActiveSettings.h"
#include "engine/MBoundedReader.h"
#include "engine/MInstrument.h"
#include "engine/MInstrumentFileFormat.h"
#include "engine/MInstrumentFileHeader.h"
#include "engine/MParameterFields.h"
#include "engine/MRelaxed.h"
#include "engine/MSample.h"
#include "engine/MSamplePath.h"
#include "platform/QspLimits.h"
#include "platform/QspRegularFiles.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <unordered_map>

namespace format = MInstrumentFileFormat;

namespace
{
std::shared_ptr<std::FILE> openForReading (const std::string& path)
{
    std::FILE* file = qsp::openRegularFile (path);
    if (file == nullptr)
        return {};
    return std::shared_ptr<std::FILE> (file, [] (std::FILE* f) { std::fclose (f); });
}

/** A record met in this load: where it begins and what its header says. */
struct KnownRecord
{
    std::int64_t position = 0;
    MEmbeddedRecordHeader header;
};

class InstrumentReader
{
public:
    enum class Outcome
    {
        loaded,
        cancelled,
        malformed
    };

    InstrumentReader (MInstrument& target, std::shared_ptr<std::FILE> source, const std::string& filePath)
        : instrument (target), file (std::move (source)), reader (file.get()), path (filePath)
    {
    }

    Outcome read();
    /** Why the file is malformed, once read() said so. */
    const MReadProblem& problem() const { return reader.problem(); }
    /** Records that the sample being read has more audio than memory can hold. */
    void failForMemory() { reader.fail ("audio", reader.position(), "a sound that fits in the memory left"); }
    /** Samples that read their sound from the instrument file. */
    int samplesFromFile = 0;

private:
    Outcome readGroups();
    Outcome readSample (MGroup& group, int groupIndex, int groupCount, int sampleIndex, int sampleCount);
    bool readSampleParams (MSample& sample);
    bool readMissingSample (MGroup& group, const std::string& resolvedPath);
    bool stepOverRecord (const std::string& sampleName, KnownRecord& record, std::int64_t& resume);
    /** A count just read is malformed when the bytes left could not hold that many entries. */
    bool countFits (std::int32_t count, std::int64_t leastBytesEach, const char* part);

    MInstrument& instrument;
    std::shared_ptr<std::FILE> file;
    MBoundedReader reader;
    const std::string& path;
    bool embedded = false;
    bool sixteenBit = true;
    int failedLocates = 0;
    std::unordered_map<std::string, KnownRecord> records;
};

InstrumentReader::Outcome InstrumentReader::read()
{
    MInstrumentFileHeader header;
    MInstrumentFileTexts texts;
    if (! header.read (reader, MInstrumentFileHeader::VersionCheck::readable) || ! texts.read (reader, false))
        return Outcome::malformed;

    embedded = header.embedded;
    MParameterFields::clearNonFiniteFloats (header.params);
    MParameterFields::copyBlockRelaxed (instrument.params, header.params);
    {
        // An open editor may be copying the texts on the message thread.
        const qsp::ScopedLock lock (instrument.modelMutex);
        instrument.name = std::move (header.name);
        instrument.vendor = std::move (header.vendor);
        instrument.comment = std::move (texts.comment);
        instrument.backgroundImage = std::move (texts.image);
        instrument.layoutXml = std::move (texts.layout);
    }

    MActiveSettings::takeStoredSettings (instrument.params);
    sixteenBit = instrument.params.sixteenBit != 0;
    instrument.allocateVoices();

    return readGroups();
}

InstrumentReader::Outcome InstrumentReader::readGroups()
{
    std::int32_t groupCount = 0;
    if (! reader.readI32 (groupCount, "group count") || ! countFits (groupCount, format::minGroupBytes, "group count"))
        return Outcome::malformed;

    for (int gi = 0; gi < groupCount; ++gi)
    {
        std::string groupName;
        MGroupParams stored {};
        reader.setContext ("group " + std::to_string (gi));
        if (! reader.readString (groupName, qsp::limits::maxFileTextBytes, "name"))
            return Outcome::malformed;
        MGroup& group = *instrument.addGroup (groupName);

        std::int32_t sampleCount = 0;
        if (! reader.readBlock (stored, "parameters") || ! reader.readI32 (sampleCount, "sample count")
            || ! countFits (sampleCount, format::minSampleBytes, "sample count"))
            return Outcome::malformed;
        MParameterFields::clearNonFiniteFloats (stored);
        MParameterFields::copyBlockRelaxed (group.params, stored);

        for (int si = 0; si < sampleCount; ++si)
        {
            reader.setContext ("group " + std::to_string (gi) + ", sample " + std::to_string (si));
            if (const auto outcome = readSample (group, gi, groupCount, si, sampleCount); outcome != Outcome::loaded)
                return outcome;
        }

        group.updateSamples();
        // A group is in the active list exactly when its flag is 1.
        if (group.params.active == 1)
            instrument.activateGroup (&group);
        else
            qsp::relaxedStore (group.params.active, 0);
    }
    return Outcome::loaded;
}

bool InstrumentReader::countFits (std::int32_t count, std::int64_t leastBytesEach, const char* part)
{
    const auto most = reader.remaining() / leastBytesEach;
    if (count >= 0 && count <= most)
        return true;
    return reader.fail (part, reader.position() - 4,
                        "a count from 0 to " + std::to_string (most) + " (what the " + std::to_string (reader.remaining())
                            + " bytes left can hold), found " + std::to_string (count));
}

bool InstrumentReader::stepOverRecord (const std::string& sampleName, KnownRecord& record, std::int64_t& resume)
{
    if (! sampleName.empty())
        if (const auto known = records.find (sampleName); known != records.end())
        {
            record = known->second;
            resume = reader.position();
            return true;
        }

    std::uint8_t bytes[MEmbeddedRecordHeader::size];
    record.position = reader.position();
    if (! reader.read (bytes, (std::int64_t) sizeof (bytes), "sound record header"))
        return false;
    record.header = MEmbeddedRecordHeader::decode (bytes);

    // The record is stepped over by the instrument's sample width, whatever its
    // header claims, and only while that stays inside the file.
    const auto size = format::recordBytes (record.header, sixteenBit);
    if (! size)
        return reader.fail ("sound record", record.position,
                            "channel and frame counts of 0 or more, found " + std::to_string (record.header.channelCount)
                                + " channels and " + std::to_string (record.header.frameCount) + " frames");
    if (! reader.skip (*size - (std::int64_t) sizeof (bytes), "sound record data"))
        return false;
    resume = reader.position();
    if (! sampleName.empty())
        records.emplace (sampleName, record);
    return true;
}

InstrumentReader::Outcome InstrumentReader::readSample (MGroup& group, int gi, int groupCount, int si, int sampleCount)
{
    std::string sampleName;
    if (! reader.readString (sampleName, qsp::limits::maxFileTextBytes, "name"))
        return Outcome::malformed;
    const std::string resolved = resolveSamplePath (sampleName, path);

    auto sample = std::make_unique<MSample> (instrument);
    bool opened = false;
    if (embedded)
    {
        KnownRecord record;
        std::int64_t resume = 0;
        if (! stepOverRecord (sampleName, record, resume))
            return Outcome::malformed;
        // A record whose width differs from the instrument's cannot be read as its samples are.
        opened = record.header.format == format::recordFormat (sixteenBit)
              && sample->open (resolved, file.get(), record.position, MSample::PreloadAt::finalize);
        if (! reader.seek (resume, "parameters"))
            return Outcome::malformed;
    }
    else
    {
        if (instrument.params.diskStreaming != 0)
            instrument.closeIdleSampleFiles();
        opened = sample->open (resolved, nullptr, 0, MSample::PreloadAt::finalize);
    }

    if (auto* delegate = instrument.getDelegate())
    {
        const float fraction = (float) si / (float) sampleCount / (float) groupCount + (float) gi / (float) groupCount;
        if (! delegate->onLoadProgress (fraction, group.name, sampleName))
            return Outcome::cancelled;
    }

    if (! opened)
    {
        sample.reset();
        return readMissingSample (group, resolved) ? Outcome::loaded : Outcome::malformed;
    }

    if (! readSampleParams (*sample))
        return Outcome::malformed;
    group.addSample (sample.release());
    if (embedded)
        ++samplesFromFile;
    return Outcome::loaded;
}

bool InstrumentReader::readSampleParams (MSample& sample)
{
    if (! reader.readBlock (sample.params, "parameters"))
        return false;
    MParameterFields::clearNonFiniteFloats (sample.params);
    const std::int64_t resume = reader.position();
    sample.finalize();
    // Finalising reads the sound again, from the instrument file when it is embedded.
    return ! embedded || reader.seek (resume, "next entry");
}

bool InstrumentReader::readMissingSample (MGroup& group, const std::string& resolvedPath)
{
    auto* delegate = instrument.getDelegate();
    if (delegate != nullptr && failedLocates < 3)
    {
        char answer[512] = {};
        delegate->locateMissingSample (resolvedPath, answer);
        answer[sizeof (answer) - 1] = '\0';

        if (answer[0] != '\0')
        {
            auto replacement = std::make_unique<MSample> (instrument);
            if (replacement->open (answer, nullptr, 0, MSample::PreloadAt::finalize))
            {
                if (! readSampleParams (*replacement))
                    return false;
                group.addSample (replacement.release());
                return true;
            }
        }
        ++failedLocates;
    }

    instrument.missingSamples.add (group.name, resolvedPath);
    MSampleParams dropped {};
    return reader.readBlock (dropped, "parameters");
}
} // namespace

bool MInstrument::load (const std::string& path)
{
    auto file = openForReading (path);
    if (file == nullptr)
    {
        loadFailure = std::string ("the file cannot be opened: ") + std::strerror (errno);
        return false;
    }
    loadFailure.clear();

    // Writers by group index stay out until the new groups are read.
    const MGroupListGuard::Change replacing (groupListGuard);
    clear();
    resetControllers();

    InstrumentReader instrumentReader (*this, file, path);
    // Audio that cannot be had in memory (no memory, or more than a vector holds)
    // fails the load as a broken file does: the model read so far goes.
    auto outcome = InstrumentReader::Outcome::malformed;
    try
    {
        outcome = instrumentReader.read();
    }
    catch (const std::bad_alloc&)
    {
        instrumentReader.failForMemory();
    }
    catch (const std::length_error&)
    {
        instrumentReader.failForMemory();
    }
    if (outcome == InstrumentReader::Outcome::malformed)
    {
        // Nothing half-read may play.
        clear();
        loadFailure = instrumentReader.problem().describe();
        return false;
    }

    // Embedded samples read from the file for as long as they exist, also those
    // that a cancelled load leaves in the model.
    if (instrumentReader.samplesFromFile > 0)
        instrumentFile = std::move (file);

    if (outcome == InstrumentReader::Outcome::cancelled)
    {
        loadFailure = "the load was cancelled";
        return false;
    }

    if (activeGroups.empty() && ! groups.empty())
        activateGroup (groups.front().get());
    setCurrentGroup (0);
    updateParameters();
    return true;
}

int32_t MInstrument::peekHeader (const std::string& path, std::string& text, int which) const
{
    const auto file = openForReading (path);
    if (file == nullptr)
        return 0;

    MBoundedReader reader (file.get());
    MInstrumentFileHeader header;
    if (! header.read (reader))
        return 0;

    text = which == 0 ? header.name : header.vendor;
    return (int32_t) header.params.panelColour;
}

std::string MInstrument::headerProblem (const std::string& path) const
{
    const auto file = openForReading (path);
    if (file == nullptr)
        return std::string ("the file cannot be opened: ") + std::strerror (errno);

    MBoundedReader reader (file.get());
    MInstrumentFileHeader header;
    if (header.read (reader))
        return {};
    const auto problem = reader.problem().describe();
    return problem.empty() ? std::string ("the instrument header cannot be read") : problem;
}
