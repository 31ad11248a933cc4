// The state blob: the instrument's path, its parameter block, the group count,
// the current group and every group's block.
#include "processor/CQSP.h"

#include "platform/QspLimits.h"
#include "processor/CParameterBlockAccess.h"

#include <cstring>
#include <vector>

namespace
{
// These offsets count from the byte after the path's terminating zero, not from the start of the
// blob. The parameter structs are stored as raw memory, so changing the size or field order of
// either one changes the saved format.
constexpr size_t instrumentBlockBytes = sizeof (MInstrumentParams);
constexpr size_t groupBlockBytes = sizeof (MGroupParams);
constexpr size_t groupCountOffset = instrumentBlockBytes;
constexpr size_t currentGroupOffset = groupCountOffset + 4;
constexpr size_t groupRecordsOffset = currentGroupOffset + 4;

/** The path as UTF-8 with its zero byte, cut at a character boundary to fit 4096 bytes. */
void appendPath (juce::MemoryBlock& destination, const juce::String& path)
{
    char bytes[qsp::limits::maxStatePathBytes] = {};
    path.copyToUTF8 (bytes, qsp::limits::maxStatePathBytes);
    destination.append (bytes, std::strlen (bytes) + 1);
}

// Does no bounds check: callers compare the block's size with groupRecordsOffset first, which
// covers both stored integers.
int32_t readInt32 (const juce::MemoryBlock& block, size_t offset)
{
    return (int32_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + offset);
}

// Copies rather than casts the pointer, because a record in the byte block need not be aligned for
// its type. The caller has already checked that the whole record lies inside the block.
template <typename Block>
Block readBlock (const juce::MemoryBlock& block, size_t offset)
{
    Block copy;
    std::memcpy (&copy, static_cast<const char*> (block.getData()) + offset, sizeof (Block));
    return copy;
}

juce::String absolutePath (const juce::String& path)
{
    // An empty path stays empty; resolved like a relative one, it would become the working
    // directory itself.
    if (path.isEmpty())
        return {};
    return juce::File::isAbsolutePath (path) ? juce::File (path).getFullPathName()
                                             : juce::File::getCurrentWorkingDirectory().getChildFile (path).getFullPathName();
}
} // namespace

// While a blob is held, the host gets back exactly those bytes and the engine is not consulted.
// The lock stays held through describeEngine, which takes it again; JUCE's critical section is
// re-entrant.
void CQSP::getStateInformation (juce::MemoryBlock& destination)
{
    const juce::ScopedLock lock (stateLock);
    if (heldState.isEmpty())
        describeEngine (destination);
    else
        destination.append (heldState.getData(), heldState.getSize());
}

// The order of the appends is the format that the offsets above describe. Takes stateLock before
// modelMutex.
void CQSP::describeEngine (juce::MemoryBlock& destination)
{
    const juce::ScopedLock lock (stateLock);
    appendPath (destination, absolutePath (currentInstrumentPath));

    const auto params = CParameterBlockAccess::snapshot (instrument.params);
    destination.append (&params, sizeof (params));

    // One lock spans the count and the records, so the number written matches the blocks that
    // follow it.
    const qsp::ScopedLock model (instrument.modelMutex);
    const auto groupCount = (int32_t) instrument.groupCount();
    const auto current = (int32_t) instrument.currentGroupIndex();
    destination.append (&groupCount, sizeof (groupCount));
    destination.append (&current, sizeof (current));
    for (int i = 0; i < groupCount; ++i)
    {
        const auto group = CParameterBlockAccess::snapshot (instrument.groupAt (i)->params);
        destination.append (&group, sizeof (group));
    }
}

// Joins the parts in the layout setStateInformation splits: path, zero byte, engine part. The path
// is written as given, not made absolute.
juce::MemoryBlock CQSP::stateBlob (const juce::String& path, const juce::MemoryBlock& enginePart)
{
    juce::MemoryBlock blob;
    appendPath (blob, path);
    blob.append (enginePart.getData(), enginePart.getSize());
    return blob;
}

void CQSP::holdState (const juce::String& path, juce::MemoryBlock blob, int ticket)
{
    const juce::ScopedLock lock (stateLock);
    heldState = std::move (blob);
    heldStatePath = path;
    heldStateTicket = ticket;
}

void CQSP::releaseHeldState (int ticket)
{
    const juce::ScopedLock lock (stateLock);
    // A release from an older ticket leaves a newer blob in place: with ticket 5 held, releasing 4
    // does nothing, while 5 or 6 clears it.
    if (heldStateTicket > ticket)
        return;
    heldState.reset();
    heldStatePath.clear();
    heldStateTicket = 0;
}

void CQSP::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto* bytes = static_cast<const char*> (data);
    const auto* end = bytes + sizeInBytes;
    const auto* zero = std::find (bytes, end, '\0');

    const auto pathBytes = (int) (zero - bytes);
    // An empty or malformed path ends the restore here, so neither a load starts nor are any saved
    // parameters shown.
    if (pathBytes == 0 || ! juce::CharPointer_UTF8::isValidString (bytes, pathBytes))
        return;

    const auto path = juce::String::fromUTF8 (bytes, pathBytes);
    const auto* engineStart = zero == end ? bytes : zero + 1;
    juce::MemoryBlock enginePart (engineStart, (size_t) (end - engineStart));
    loadInstrument (-1, path, enginePart, true);
    showSavedParameters (enginePart);
}

void CQSP::showSavedParameters (const juce::MemoryBlock& state)
{
    // Shown before the job applies them, so that a host reading the parameters as
    // soon as the restore returns sees them; the job's end shows what it applied.
    if (state.getSize() < instrumentBlockBytes)
        return;

    // A count of -1 means the state has no usable group records, as distinct from 0, a valid state
    // without groups.
    std::vector<MGroupParams> groups;
    int32_t groupCount = -1;
    if (state.getSize() >= groupRecordsOffset)
    {
        const auto savedCount = readInt32 (state, groupCountOffset);
        // The sign is tested first because a negative count would turn huge when made unsigned.
        // The 64-bit product then cannot wrap for any 32-bit count.
        if (savedCount >= 0 && (uint64_t) state.getSize() >= groupRecordsOffset + groupBlockBytes * (uint64_t) savedCount)
        {
            groupCount = savedCount;
            for (int i = 0; i < groupCount; ++i)
                groups.push_back (readBlock<MGroupParams> (state, groupRecordsOffset + groupBlockBytes * (size_t) i));
        }
    }
    reflection.showSaved (readBlock<MInstrumentParams> (state, 0), groups.data(), groupCount);
}

// The instrument block is applied even if the group part is absent or rejected; a state too short
// for that block changes nothing.
void CQSP::applyParameterState (const juce::MemoryBlock& state)
{
    if (state.getSize() < instrumentBlockBytes)
        return;

    CParameterBlockAccess::storeRestoredFields (instrument.params, readBlock<MInstrumentParams> (state, 0));
    instrument.updateParameters();

    if (state.getSize() >= groupRecordsOffset)
        applyGroupState (state, readInt32 (state, groupCountOffset));
}

// Runs in two phases: values are stored under modelMutex, then updates and activation changes are
// sent after it is released. If a check fails, no group is touched and onGroupsChanged is not
// called.
void CQSP::applyGroupState (const juce::MemoryBlock& state, int32_t groupCount)
{
    if (groupCount < 0 || (uint64_t) state.getSize() < groupRecordsOffset + groupBlockBytes * (uint64_t) groupCount)
        return;

    std::vector<int> activeIndices;
    {
        const qsp::ScopedLock model (instrument.modelMutex);
        // Records match groups by position alone, so a differing count would give values to the
        // wrong groups.
        if (groupCount != instrument.groupCount())
            return;

        for (int i = 0; i < groupCount; ++i)
        {
            auto& params = instrument.groupAt (i)->params;
            auto saved = CParameterBlockAccess::finiteRecord (
                params, readBlock<MGroupParams> (state, groupRecordsOffset + groupBlockBytes * (size_t) i));
            // Any nonzero flag is stored as 1, so a saved 7 becomes 1.
            saved.active = saved.active != 0 ? 1 : 0;
            if (saved.active != 0)
                activeIndices.push_back (i);
            MParameterFields::copyBlockRelaxed (params, saved);
        }
        instrument.setCurrentGroup (readInt32 (state, currentGroupOffset));
    }

    for (int i = 0; i < groupCount; ++i)
        instrument.requestGroupUpdate (i);

    // Audio may be running: the audio thread alone changes the active list then
    // (while audio is idle postChange applies it here), so it is handed the result,
    // the saved active groups in group order and no others.
    using Kind = EngineChange::Kind;
    // With no active group there is none to select, so each one is switched off individually.
    if (activeIndices.empty())
    {
        for (int i = 0; i < groupCount; ++i)
            instrument.postChange ({ Kind::deactivateGroup, i });
    }
    else
    {
        // Selecting the first one clears the rest, so the others must follow it: saved active
        // groups 1, 3 and 4 give select-only 1, then activate 3, then activate 4.
        instrument.postChange ({ Kind::selectOnlyGroup, activeIndices.front() });
        for (size_t k = 1; k < activeIndices.size(); ++k)
            instrument.postChange ({ Kind::activateGroup, activeIndices[k] });
    }
    onGroupsChanged();
}
