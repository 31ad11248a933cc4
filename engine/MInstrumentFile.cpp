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
#include "engine/MSampleReaders.h"
#include "platform/QspLimits.h"
#include "platform/QspRegularFiles.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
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

/** A change to the model as the file describes it, read ahead of the model: a
    group begins, a sample joins it (its sound read meanwhile by the reading
    threads), the group ends. */
struct LoadStep
{
    enum class Kind
    {
        groupStart,
        sample,
        groupEnd
    };
    Kind kind = Kind::sample;

    std::string groupName;
    std::unique_ptr<MGroupParams> groupParams;

    std::unique_ptr<MSample> sample;
    std::string sampleName;
    std::string resolved;
    MSampleParams stored {};
    int groupIndex = 0, groupCount = 0, sampleIndex = 0, sampleCount = 0;
    /** Where a sound that does not fit in memory is reported. */
    std::string context;
    std::int64_t audioAt = 0;
    /** The sound can be read (an embedded record of the instrument's width). */
    bool readable = false;
    std::int64_t recordPosition = 0;
    /** The embedded record's header, as the load read it. */
    MEmbeddedRecordHeader recordHeader;
    /** Written by the reading thread before its future is ready. */
    bool opened = false;
    std::future<void> read;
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

    InstrumentReader (MInstrument& target, MMissingSamples& missingOnes, std::shared_ptr<std::FILE> source,
                      const std::string& filePath)
        : instrument (target), missing (missingOnes), file (std::move (source)), reader (file.get()), path (filePath)
    {
    }

    Outcome read();
    /** Ends the reads still in flight (after a failure or a cancel); loading thread. */
    void stopReading() { readers.stop(); }
    /** Why the file is malformed, once read() said so. */
    const MReadProblem& problem() const { return audioProblem.empty() ? reader.problem() : audioProblem; }
    /** Records that the sample being added has more audio than memory can hold. */
    void failForMemory()
    {
        if (audioProblem.empty())
            audioProblem = { applying.empty() ? std::string ("audio") : applying + ": audio", applyingAt, "a sound that fits in the memory left" };
    }
    /** Samples that read their sound from the instrument file. */
    int samplesFromFile = 0;

private:
    /** Steps read ahead of the model at most: the samples whose sounds are read at once. */
    static constexpr std::size_t stepsAhead = 32;

    Outcome readGroups();
    Outcome readAhead (int groupCount);
    Outcome readSample (int groupIndex, int groupCount, int sampleIndex, int sampleCount);
    /** Queues a step and adds to the model what lies more than stepsAhead steps back. */
    Outcome queue (LoadStep step);
    /** Adds the oldest steps to the model until at most ahead remain; once one
        ends the load (a cancel, a sound that does not fit), no more are added. */
    Outcome applyUntil (std::size_t ahead);
    Outcome apply (LoadStep& step);
    Outcome applySample (LoadStep& step);
    /** Opens the step's sound and reads what the sample holds in memory. */
    void readSound (LoadStep& step);
    void readMissingSample (MGroup& group, const std::string& resolvedPath, const MSampleParams& stored);
    bool stepOverRecord (const std::string& sampleName, KnownRecord& record, std::int64_t& resume);
    /** A count just read is malformed when the bytes left could not hold that many entries. */
    bool countFits (std::int32_t count, std::int64_t leastBytesEach, const char* part);

    MInstrument& instrument;
    MMissingSamples& missing;
    std::shared_ptr<std::FILE> file;
    MBoundedReader reader;
    const std::string& path;
    bool embedded = false;
    bool sixteenBit = true;
    int failedLocates = 0;
    std::unordered_map<std::string, KnownRecord> records;
    std::deque<LoadStep> steps;
    /** How adding the steps went: loaded until one ends the load. */
    Outcome applied = Outcome::loaded;
    MGroup* current = nullptr;
    std::string applying;
    std::int64_t applyingAt = 0;
    MReadProblem audioProblem;
    /** The process's reads that waited for the disk when this load began. */
    const std::uint64_t waitsBefore = qsp::readsThatWaited();
    // Last, so that its threads end before the steps they read for go.
    MSampleReaders readers;
};

InstrumentReader::Outcome InstrumentReader::read()
{
    MInstrumentFileHeader header;
    MInstrumentFileTexts texts;
    if (! header.read (reader, MInstrumentFileHeader::VersionCheck::readable) || ! texts.read (reader, false))
        return Outcome::malformed;

    embedded = header.embedded;
    MParameterFields::clearNonFiniteFloats (header.params);
    MParameterFields::copyBlockRelaxed (instrument.parameters(), header.params);
    // An open editor may be copying the texts on the message thread: each is set under the model lock.
    instrument.setName (std::move (header.name));
    instrument.setVendor (std::move (header.vendor));
    instrument.setComment (std::move (texts.comment));
    instrument.setBackgroundImage (std::move (texts.image));
    instrument.setLayoutXml (std::move (texts.layout));

    MActiveSettings::takeStoredSettings (instrument.parameters());
    sixteenBit = instrument.parameters().sixteenBit != 0;
    instrument.allocateVoices();

    const auto outcome = readGroups();
    readers.stop();
    // A cancelled load keeps what it read: the group it stopped in enters its map now.
    if (outcome == Outcome::cancelled && current != nullptr)
        current->rebuildMap();
    return outcome;
}

InstrumentReader::Outcome InstrumentReader::readGroups()
{
    std::int32_t groupCount = 0;
    if (! reader.readI32 (groupCount, "group count") || ! countFits (groupCount, format::minGroupBytes, "group count"))
        return Outcome::malformed;

    // What was read before a problem further on still joins the model in the
    // file's order, with its progress reports and its missing samples, as if
    // the file were read one entry at a time.
    const auto read = readAhead (groupCount);
    return applyUntil (0) != Outcome::loaded ? applied : read;
}

InstrumentReader::Outcome InstrumentReader::readAhead (int groupCount)
{
    for (int gi = 0; gi < groupCount; ++gi)
    {
        LoadStep start;
        start.kind = LoadStep::Kind::groupStart;
        start.groupParams = std::make_unique<MGroupParams>();
        reader.setContext ("group " + std::to_string (gi));
        if (! reader.readString (start.groupName, qsp::limits::maxFileTextBytes, "name"))
            return Outcome::malformed;

        std::int32_t sampleCount = 0;
        if (! reader.readBlock (*start.groupParams, "parameters") || ! reader.readI32 (sampleCount, "sample count")
            || ! countFits (sampleCount, format::minSampleBytes, "sample count"))
            return Outcome::malformed;
        MParameterFields::clearNonFiniteFloats (*start.groupParams);
        if (const auto outcome = queue (std::move (start)); outcome != Outcome::loaded)
            return outcome;

        for (int si = 0; si < sampleCount; ++si)
        {
            reader.setContext ("group " + std::to_string (gi) + ", sample " + std::to_string (si));
            if (const auto outcome = readSample (gi, groupCount, si, sampleCount); outcome != Outcome::loaded)
                return outcome;
        }

        LoadStep end;
        end.kind = LoadStep::Kind::groupEnd;
        if (const auto outcome = queue (std::move (end)); outcome != Outcome::loaded)
            return outcome;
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

InstrumentReader::Outcome InstrumentReader::readSample (int gi, int groupCount, int si, int sampleCount)
{
    // Read in place at the end of the queue, and taken off again when the entry is malformed.
    LoadStep& step = steps.emplace_back();
    const auto malformed = [this] { steps.pop_back(); return Outcome::malformed; };
    step.groupIndex = gi;
    step.groupCount = groupCount;
    step.sampleIndex = si;
    step.sampleCount = sampleCount;
    step.context = "group " + std::to_string (gi) + ", sample " + std::to_string (si);
    if (! reader.readString (step.sampleName, qsp::limits::maxFileTextBytes, "name"))
        return malformed();
    step.resolved = resolveSamplePath (step.sampleName, path);
    step.sample = std::make_unique<MSample> (instrument);

    bool readable = true;
    std::int64_t recordPosition = 0;
    if (embedded)
    {
        KnownRecord record;
        std::int64_t resume = 0;
        if (! stepOverRecord (step.sampleName, record, resume))
            return malformed();
        // A record whose width differs from the instrument's cannot be read as its samples are.
        readable = record.header.format == format::recordFormat (sixteenBit);
        recordPosition = record.position;
        step.recordHeader = record.header;
    }
    else if (instrument.parameters().diskStreaming != 0)
    {
        instrument.closeIdleSampleFiles();
    }

    step.audioAt = reader.position();
    if (! reader.readBlock (step.stored, "parameters"))
        return malformed();
    MParameterFields::clearNonFiniteFloats (step.stored);

    step.readable = readable;
    step.recordPosition = recordPosition;
    // Once reads wait for the disk, a WAV file's sound is read by the reading
    // threads, side by side with those of the next samples. Otherwise (and for an
    // embedded one, whose bytes the reader's long runs through the file bring in)
    // it is read as its step joins the model.
    if (readable && ! embedded && readers.spreading())
        step.read = readers.run ([this, &step] { readSound (step); });
    return applyUntil (stepsAhead);
}

void InstrumentReader::readSound (LoadStep& step)
{
    MSample& sample = *step.sample;
    step.opened = embedded ? sample.open (step.resolved, file.get(), step.recordPosition, MSample::PreloadAt::finalize,
                                          &step.recordHeader, reader.streamBytes())
                           : sample.open (step.resolved, nullptr, 0, MSample::PreloadAt::finalize);
    if (step.opened)
    {
        sample.params = step.stored;
        sample.finalize();
    }
}

InstrumentReader::Outcome InstrumentReader::queue (LoadStep step)
{
    steps.push_back (std::move (step));
    return applyUntil (stepsAhead);
}

InstrumentReader::Outcome InstrumentReader::applyUntil (std::size_t ahead)
{
    while (applied == Outcome::loaded && steps.size() > ahead)
    {
        applied = apply (steps.front());
        steps.pop_front();
    }
    return applied;
}

InstrumentReader::Outcome InstrumentReader::apply (LoadStep& step)
{
    switch (step.kind)
    {
        case LoadStep::Kind::groupStart:
            current = instrument.addGroup (step.groupName);
            MParameterFields::copyBlockRelaxed (current->params, *step.groupParams);
            return Outcome::loaded;
        case LoadStep::Kind::groupEnd:
            current->rebuildMap();
            current->updateSamples();
            // A group is in the active list exactly when its flag is 1.
            if (current->params.active == 1)
                instrument.activateGroup (current);
            else
                qsp::relaxedStore (current->params.active, 0);
            return Outcome::loaded;
        case LoadStep::Kind::sample:
            break;
    }
    return applySample (step);
}

InstrumentReader::Outcome InstrumentReader::applySample (LoadStep& step)
{
    applying = step.context;
    applyingAt = step.audioAt;
    // Audio that cannot be had in memory (no memory, or more than a vector holds)
    // fails the load at this sample, as a broken file does.
    if (step.readable)
    {
        try
        {
            if (step.read.valid())
            {
                readers.await (step.read);
                step.read.get();
            }
            else
            {
                readSound (step);
                if (! embedded && qsp::readsThatWaited() != waitsBefore)
                    readers.spread();
            }
        }
        catch (const std::bad_alloc&)
        {
            failForMemory();
            return Outcome::malformed;
        }
        catch (const std::length_error&)
        {
            failForMemory();
            return Outcome::malformed;
        }
    }

    if (auto* delegate = instrument.getDelegate())
    {
        const float fraction = (float) step.sampleIndex / (float) step.sampleCount / (float) step.groupCount
                             + (float) step.groupIndex / (float) step.groupCount;
        if (! delegate->onLoadProgress (fraction, current->name, step.sampleName))
            return Outcome::cancelled;
    }

    if (! step.opened)
    {
        step.sample.reset();
        readMissingSample (*current, step.resolved, step.stored);
        return Outcome::loaded;
    }

    // Entered in the map once, when the group ends: added one by one, samples that
    // each bring new key edges would rebuild it for every one of them.
    current->addSample (step.sample.release(), MGroup::MapEntry::byRebuild);
    if (embedded)
        ++samplesFromFile;
    return Outcome::loaded;
}

void InstrumentReader::readMissingSample (MGroup& group, const std::string& resolvedPath, const MSampleParams& stored)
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
                replacement->params = stored;
                replacement->finalize();
                group.addSample (replacement.release());
                return;
            }
        }
        ++failedLocates;
    }

    missing.add (group.name, resolvedPath);
}
} // namespace

bool MInstrument::load (const std::string& path)
{
    QSP_CONTROL_THREAD_ENTRY();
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

    InstrumentReader instrumentReader (*this, missing, file, path);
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
    instrumentReader.stopReading();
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
