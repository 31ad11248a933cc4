/*
 * Holds the instrument's model of groups and voices and turns its parameters into the values
 * rendering uses. Other threads store a parameter and raise a dirty flag; applyPendingUpdates
 * later takes the flags and recomputes sample coefficients, gains, LFO, filter and rack. Group
 * changes arrive as indices and are resolved by applyChange. Edits of the group list hold
 * modelMutex and a groupListGuard change, which turns away lookups by index, while rebuilding the
 * voices holds streamMutex instead.
 */
#include "engine/MInstrument.h"

#include "engine/MConversions.h"
#include "engine/MDSVoice.h"
#include "engine/MDefaultLayout.h"
#include "engine/MEngineThreads.h"
#include "engine/MRelaxed.h"
#include "engine/MSample.h"
#include "platform/QspLimits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using qsp::relaxedLoad;
using qsp::relaxedStore;

namespace
{
// The n-th instrument of a run gets the same seed in every run, and because the multiplier is odd,
// two instruments of one run do not share a seed.
uint64_t nextOfflineSeed()
{
    static std::atomic<uint64_t> instances { 0 };
    return 0x51756C6C6F6E0001ull + 0x9E3779B97F4A7C15ull * instances.fetch_add (1);
}
} // namespace

MInstrument::MInstrument() : offlineSeed (nextOfflineSeed())
{
    MConversions::buildTables();

    // MEventQueue::takeInto needs this capacity in place, so that filling the list during a block
    // does not allocate.
    dueEvents.reserve (qsp::limits::maxQueuedEvents);

    lfo.setSampleRate (44100.0f);
    lfo.setShape (0);
    lfo.setRate (3.0f);

    // Zeroes the whole block first, since resetParameters sets only some fields. The streaming and
    // polyphony values must stand before allocateVoices reads them.
    std::memset (&params, 0, sizeof (params));
    params.streamBufferFrames = params.streamBufferFramesSetting = 44100;
    params.sixteenBit = params.sixteenBitSetting = 1;
    params.diskStreaming = params.diskStreamingSetting = 1;
    params.polyphony = params.polyphonySetting = 32;
    resetParameters();

    std::fill (std::begin (noteVelocity), std::end (noteVelocity), (uint8_t) 127);
    std::fill (std::begin (noteOnTimeMs), std::end (noteOnTimeMs), 0.0);
    std::fill (std::begin (controllerValue), std::end (controllerValue), (uint8_t) 0);

    allocateVoices();
    clear();
    activateGroup (addGroup ("Default Group"));
    current = groups.front().get();
    resetParameters();
    updateParameters();
    // No block has run yet, so the derived values are computed here rather than at the first
    // render.
    applyPendingUpdates();

    // Registered last, so the engine's threads meet an instrument that already has its voices and
    // group.
    MEngineThreads::registerClient (this);
}

MInstrument::~MInstrument()
{
    // From here on releaseVoices does nothing. Unregistering comes before the teardown, and
    // clear() before the voices go, because it still stops each of them.
    suspended = true;
    MEngineThreads::unregisterClient (this);
    clear();
    voiceTable.clear();
    voices.clear();
}

// Leaves polyphony, streaming, pan and filter fields as they are. Derived values do not follow
// until updateParameters() is called and the flag is taken.
void MInstrument::resetParameters()
{
    auto& p = params;
    p.interpolation = 2;
    p.velocityCurve = 0;
    p.gainDb = 0.0f;
    p.lfoShape = 0;
    p.lfoTarget = storedNumber (MLfoTarget::pitch);
    p.lfoDepthSource = storedNumber (MLfoSource::modWheel);
    p.lfoRateHz = 3.0f;
    p.lfoDepth = 0.0f;
    p.velocityFloorDb = -48;
    p.velocityTopTrimDb = 0;
    p.clipOutput = 1;
    p.distortionDrive = 1.0f;
    p.distortionGain = 0.7f;
    p.distortionMix = 0.5f;
    p.delayTimeSec = 0.25f;
    p.delayFeedback = 0.01f;
    p.delayMix = 0.5f;
    p.chorusFrequency = 0.5f;
    p.chorusMod = 0.5f;
    p.chorusMix = 0.5f;
    p.reverbSize = 0.6f;
    p.reverbDamping = 1.0f;
    p.reverbWidth = 0.7f;
    p.reverbMix = 0.5f;

    name = "Untitled";
    vendor = "Brantwell";
    backgroundImage.clear();
    layoutXml = MDefaultLayout::text();
}

// Leaves the instrument without a group; a caller that needs one adds it afterwards, as
// createDefault does.
void MInstrument::clear()
{
    const qsp::ScopedLock lock (modelMutex);
    const MGroupListGuard::Change change (groupListGuard);
    // Voices may be reading any of the samples about to go.
    for (auto& voice : voices)
        voice->stopNow();
    discardQueuedChanges();

    // The raw pointers to groups are dropped before the groups they point to.
    current = nullptr;
    activeGroups.clear();
    groups.clear();
    instrumentFile.reset();
    missingSamples.clear();
    backgroundImage.clear();
    comment.clear();
}

void MInstrument::createDefault()
{
    clear();
    activateGroup (addGroup ("Default Group"));
    current = groups.front().get();
    resetParameters();
    updateParameters();
}

// The new group becomes the current one but does not sound until activateGroup lists it.
MGroup* MInstrument::addGroup (const std::string& groupName)
{
    const qsp::ScopedLock lock (modelMutex);
    const MGroupListGuard::Change change (groupListGuard);
    groups.push_back (std::make_unique<MGroup> (*this, groupName));
    // Room for every group, so activation on the audio thread never allocates.
    activeGroups.reserve (groups.size());
    current = groups.back().get();
    return groups.back().get();
}

void MInstrument::allocateVoices()
{
    // Keeps the streaming thread out for the whole rebuild, as its service pass could otherwise
    // touch a voice being destroyed.
    const qsp::ScopedLock lock (streamMutex);
    for (auto& voice : voices)
        voice->stopNow();
    // voiceTable points into voices, so it is emptied first and refilled in the same order. A
    // negative polyphony gives no voices.
    voiceTable.clear();
    voices.clear();

    const int count = std::max (0, (int) params.polyphony);
    const bool streamingVoices = params.diskStreaming != 0;
    voices.reserve ((size_t) count);
    voiceTable.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        if (streamingVoices)
            voices.push_back (std::make_unique<MDSVoice> (*this, params.streamBufferFrames, params.sixteenBit != 0));
        else
            voices.push_back (std::make_unique<MVoice> (*this));
        voiceTable.push_back (voices.back().get());
    }
}

MGroup* MInstrument::groupAt (int index) const
{
    return index >= 0 && index < (int) groups.size() ? groups[(size_t) index].get() : nullptr;
}

// An index that names no group clears the current group and returns null.
MGroup* MInstrument::setCurrentGroup (int index)
{
    auto* group = groupAt (index);
    current = group;
    return group;
}

int MInstrument::currentGroupIndex() const
{
    const auto* group = currentGroup();
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].get() == group)
            return (int) i;
    return -1;
}

bool MInstrument::isGroupActive (const MGroup* group) const
{
    return std::find (activeGroups.begin(), activeGroups.end(), group) != activeGroups.end();
}

void MInstrument::activateGroup (MGroup* group)
{
    // Refusing duplicates keeps activeGroups no longer than groups, which is the room addGroup
    // reserved, so the push_back does not allocate. The delegate is called on the calling thread,
    // which can be the audio thread.
    if (group == nullptr || isGroupActive (group))
        return;
    activeGroups.push_back (group);
    relaxedStore (group->params.active, 1);
    if (delegate != nullptr)
        delegate->onGroupsChanged();
}

void MInstrument::deactivateGroup (MGroup* group)
{
    const auto found = std::find (activeGroups.begin(), activeGroups.end(), group);
    if (found == activeGroups.end())
        return;
    activeGroups.erase (found);
    relaxedStore (group->params.active, 0);
    if (delegate != nullptr)
        delegate->onGroupsChanged();
}

void MInstrument::updateParameters()
{
    // The release store pairs with the exchange in applyPendingUpdates: parameters stored before
    // this call are visible once the flag is seen.
    parametersDirty.store (true, std::memory_order_release);
    if (delegate != nullptr)
        delegate->onParametersChanged();
}

void MInstrument::requestGroupUpdate (int groupIndex)
{
    if (! groupListGuard.tryEnter())
        return;
    if (auto* group = groupAt (groupIndex))
    {
        // The group's own flag goes up before the shared one. The other way round, the audio
        // thread could take groupsDirty, find no group marked, and leave this request waiting for
        // a later one.
        group->samplesDirty.store (true, std::memory_order_release);
        groupsDirty.store (true, std::memory_order_release);
    }
    groupListGuard.leave();
}

bool MInstrument::storeGroupField (int groupIndex, float MGroupParams::*field, float value)
{
    if (! groupListGuard.tryEnter())
        return false;
    auto* group = groupAt (groupIndex);
    if (group != nullptr)
    {
        // The value is stored before either flag, so whoever sees the flag recomputes with the new
        // value.
        relaxedStore (group->params.*field, value);
        group->samplesDirty.store (true, std::memory_order_release);
        groupsDirty.store (true, std::memory_order_release);
    }
    groupListGuard.leave();
    return group != nullptr;
}

void MInstrument::applyPendingUpdates()
{
    // Each flag is cleared before its work, so a request arriving meanwhile raises it again and is
    // served next time instead of being lost.
    if (groupsDirty.exchange (false, std::memory_order_acq_rel))
        for (auto& group : groups)
            if (group->samplesDirty.exchange (false, std::memory_order_acq_rel))
                group->updateSamples();

    if (parametersDirty.exchange (false, std::memory_order_acq_rel))
    {
        // The rack is about to change: what was mixed before this sample goes through it first.
        finishMainPair (renderPosition);
        applyParameters();
    }
}

void MInstrument::applyParameters()
{
    // 0 dB gives 1 and -20 dB gives 0.1; anything below about -120 dB becomes exact silence.
    const float gain = std::pow (10.0f, std::min (relaxedLoad (params.gainDb), MConversions::maxGainDb) / 20.0f);
    masterGainTarget = gain < 1.0e-6f ? 0.0f : gain;

    // Only the side away from the pan is lowered: -0.25 gives left 1 and right 0.75, 0.5 gives
    // left 0.5 and right 1, and the centre leaves both at 1.
    const float pan = relaxedLoad (params.pan);
    if (pan <= 0.0f)
    {
        panLeft = 1.0f;
        panRight = std::abs (pan + 1.0f);
    }
    else
    {
        panRight = 1.0f;
        panLeft = std::abs (1.0f - pan);
    }

    lfo.setRate (relaxedLoad (params.lfoRateHz));
    lfo.setShape (relaxedLoad (params.lfoShape));

    const int type = relaxedLoad (params.filterType);
    filterActive = type > 0;
    if (type > 0)
    {
        // Stored cutoffs outside 0..1 (or not numbers) are held to the audible range.
        float hz = relaxedLoad (params.filterCutoff) * 19980.0f + 20.0f;
        // A value that is not a number fails the comparison and becomes 20, which matters because
        // converting it to int would be undefined. A stored 0.5 gives 10010 Hz.
        hz = hz >= 20.0f ? std::min (hz, 20000.0f) : 20.0f;
        const int cutoff = (int) hz;
        const auto kind = type == 1 ? MFilterCoefficients::Kind::lowPass : MFilterCoefficients::Kind::highPass;
        // Only the coefficients are replaced; the sections keep their past samples, so a sounding
        // filter carries on from where it was.
        filterLeft.coefficients = filterRight.coefficients
            = MFilterCoefficients::design (kind, (double) cutoff, (double) sampleRate, 1.0);
    }

    effects.configure (params);
}

void MInstrument::setSampleRate (float rate)
{
    sampleRate = rate;
    effects.prepare ((double) rate);
    effects.setTempo (tempoBpm, beatUnit);
    lfo.setSampleRate (rate);
    if (! suspended)
        for (auto& group : groups)
            group->updateSamples();
    // The master filter depends on the rate too; it is designed anew when this request is applied.
    updateParameters();
}

void MInstrument::setTempo (float bpm, int32_t denominator)
{
    // Compared with the last tempo accepted, so slow drift still gets through: from 120, a step to
    // 120.06 is ignored, but 120.12 is taken.
    if (std::abs (bpm - tempoBpm) <= 0.1f && denominator == beatUnit)
        return;

    tempoBpm = bpm;
    beatUnit = denominator;
    effects.setTempo (bpm, denominator);
    // With the delay off nothing is configured now; applyParameters passes the settings to the
    // rack once it is switched on and an update is requested.
    if (relaxedLoad (params.delayOn) != 0)
        effects.configure (params);
}

void MInstrument::applyChange (const EngineChange& change)
{
    // The index is looked up when the change is applied, not when it was posted; one that names no
    // group is ignored.
    auto* group = groupAt (change.groupIndex);
    if (group == nullptr)
        return;

    switch (change.kind)
    {
        case EngineChange::Kind::activateGroup: activateGroup (group); break;
        case EngineChange::Kind::deactivateGroup: deactivateGroup (group); break;
        case EngineChange::Kind::selectOnlyGroup:
            // The others go first and the chosen group last; if it was already active it stays
            // listed without a break.
            for (auto& other : groups)
                if (other.get() != group)
                    deactivateGroup (other.get());
            activateGroup (group);
            break;
    }
}

void MInstrument::releaseVoices (bool heldOnly, bool fast)
{
    if (suspended)
        return;
    for (auto& voice : voices)
        if (voice->isActive() && (! heldOnly || voice->isHeld()))
            fast ? voice->kill() : voice->release();
}

// Sets the target only, not bendRatio. With a range of 2 semitones, 0.5 asks for one semitone up,
// a ratio of about 1.059. The value is not limited here.
void MInstrument::setBendValue (float value)
{
    relaxedStore (bendValue, value);
    relaxedStore (bendTargetRatio, MConversions::semitonesToRatio ((float) relaxedLoad (bendRangeSemitones) * value));
}
