/*
 * Resolves binding numbers to parameter fields through constant tables. A knob's row carries the
 * mapping between its 0 to 1 position and the stored value, the update that follows a write and
 * the reset position. Each lookup function scans one table and returns a pointer to the matching
 * row, or null. Numbers are unique only within a table: 200 is delaySyncLeft as a choice,
 * distortionOn as a flag and a controller for knobs, so the caller must pick the lookup that suits
 * the control.
 */
#include "gui/CBindings.h"

namespace CBindings
{
namespace
{
const Mapping identity {};
// Position 0 writes (0 - 1) x 36 + 6 = -30 dB and position 1 writes 6 dB. Showing reverses this: 0
// dB gives 1 - 6/36, about 0.833, which the gain rows also use as their reset.
const Mapping decibels { -1.0f, 36.0f, 6.0f, false, 1.0 / 36.0, 1.0 - 6.0 / 36.0 };
// Spans -1 to 1 with 0 at the middle position.
const Mapping panning { -0.5f, 2.0f, 0.0f, false, 0.5, 0.5 };
// Spans 0 to 2, so the reset position 0.5 writes a factor of 1.
const Mapping envelopeScale { 0.0f, 2.0f, 0.0f, false, 0.5, 0.0 };

// The last number is a position, not a stored value: 0.5 on the pan row stands for a stored 0.
// lfoRateHz adds 0.001 before scaling, so position 0 writes 0.02 instead of 0.
const KnobField<MInstrumentParams, float> instrumentReals[] = {
    { 1, &MInstrumentParams::glideTimeMs, { 0.0f, 1000.0f, 0.0f, true, 0.001, 0.0 }, Update::none, 0.5 },
    { 2, &MInstrumentParams::gainDb, decibels, Update::instrument, 1.0 - 6.0 / 36.0 },
    { 3, &MInstrumentParams::pan, panning, Update::instrument, 0.5 },
    { 4, &MInstrumentParams::lfoRateHz, { 0.001f, 20.0f, 0.0f, true, 1.0 / 20.0, 0.0 }, Update::instrument, 0.0 },
    { 5, &MInstrumentParams::lfoDepth, { 0.0f, 1.0f, 0.0f, true }, Update::none, 0.0 },
    { 6, &MInstrumentParams::reverbSend, { 0.0f, 1.0f, 0.0f, true }, Update::instrument, 0.0 },
    { 10, &MInstrumentParams::filterCutoff, identity, Update::instrument, 1.0 },
    { 400, &MInstrumentParams::distortionDrive, identity, Update::instrument, 0.5 },
    { 401, &MInstrumentParams::distortionGain, identity, Update::instrument, 0.5 },
    { 402, &MInstrumentParams::distortionMix, identity, Update::instrument, 0.5 },
    { 405, &MInstrumentParams::delayTimeSec, identity, Update::instrument, 0.25 },
    { 406, &MInstrumentParams::delayFeedback, identity, Update::instrument, 0.3 },
    { 407, &MInstrumentParams::delayMix, identity, Update::instrument, 0.5 },
    { 408, &MInstrumentParams::chorusFrequency, identity, Update::instrument, 0.5 },
    { 409, &MInstrumentParams::chorusMod, identity, Update::instrument, 0.5 },
    { 410, &MInstrumentParams::chorusMix, identity, Update::instrument, 0.5 },
    { 411, &MInstrumentParams::reverbSize, identity, Update::instrument, 0.5 },
    { 412, &MInstrumentParams::reverbDamping, identity, Update::instrument, 0.5 },
    { 413, &MInstrumentParams::reverbWidth, identity, Update::instrument, 0.5 },
    { 414, &MInstrumentParams::reverbMix, identity, Update::instrument, 0.5 },
};

// Truncation goes toward zero: fixedVelocity at 0.5 gives 63.5 and stores 63. The two dB rows run
// from a negative value up to 0, so velocityFloorDb writes -60 at position 0.
const KnobField<MInstrumentParams, int32_t> instrumentIntegers[] = {
    { 7, &MInstrumentParams::velocityFloorDb, { -1.0f, 60.0f, 0.0f, false, 1.0 / 60.0, 1.0 }, Update::instrument, 0.0 },
    { 8, &MInstrumentParams::velocityTopTrimDb, { -1.0f, 30.0f, 0.0f, false, 1.0 / 30.0, 1.0 }, Update::instrument, 1.0 },
    { 11, &MInstrumentParams::fixedVelocity, { 0.0f, 127.0f, 0.0f, false, 1.0 / 127.0, 0.0 }, Update::none, -1.0 },
};

// transpose spans -12 to 12, with 0 at the middle position.
const KnobField<MGroupParams, float> groupReals[] = {
    { 100, &MGroupParams::gainDb, decibels, Update::group, 1.0 - 6.0 / 36.0 },
    { 101, &MGroupParams::attackScale, envelopeScale, Update::group, 0.5 },
    { 102, &MGroupParams::decayScale, envelopeScale, Update::group, 0.5 },
    { 103, &MGroupParams::sustainScale, envelopeScale, Update::group, 0.5 },
    { 104, &MGroupParams::releaseScale, envelopeScale, Update::group, 0.5 },
    { 105, &MGroupParams::releaseTriggerDecayMs, { 0.0f, 1000.0f, 0.0f, false, 0.001, 0.0 }, Update::group, 0.0 },
    { 106, &MGroupParams::pan, panning, Update::group, 0.5 },
    { 107, &MGroupParams::transpose, { -0.5f, 24.0f, 0.0f, false, 1.0 / 24.0, 0.5 }, Update::none, 0.5 },
};

const ChoiceField instrumentChoices[] = {
    { 1, &MInstrumentParams::interpolation, Update::none },
    { 2, &MInstrumentParams::velocityCurve, Update::none },
    { 3, &MInstrumentParams::voiceMode, Update::none },
    { 4, &MInstrumentParams::lfoShape, Update::instrument },
    { 5, &MInstrumentParams::lfoTarget, Update::none },
    { 6, &MInstrumentParams::lfoDepthSource, Update::none },
    { 7, &MInstrumentParams::filterType, Update::instrument },
    { 200, &MInstrumentParams::delaySyncLeft, Update::instrument },
    { 201, &MInstrumentParams::delaySyncRight, Update::instrument },
};

// The largest int leaves a choice without an effective upper limit. outputBus has 15, the last of
// the sixteen entries that CComboItems offers for 102 when counted from 0.
const GroupChoice groupChoices[] = {
    { 100, &MGroupParams::activation, std::numeric_limits<int>::max() },
    { 101, &MGroupParams::selection, std::numeric_limits<int>::max() },
    { 102, &MGroupParams::outputBus, 15 },
};

const FlagField instrumentFlags[] = {
    { 200, &MInstrumentParams::distortionOn },
    { 201, &MInstrumentParams::delayOn },
    { 202, &MInstrumentParams::chorusOn },
    { 203, &MInstrumentParams::reverbOn },
    { 204, &MInstrumentParams::convolutionOn },
};

// Taking the array by reference lets the compiler supply its length, so a table can gain rows with
// no count to update. The returned pointer refers to static storage and stays usable after the
// call.
template <typename Entry, size_t count>
const Entry* find (const Entry (&table)[count], int binding)
{
    for (const auto& entry : table)
        if (entry.binding == binding)
            return &entry;
    return nullptr;
}
} // namespace

const KnobField<MInstrumentParams, float>* instrumentReal (int binding) { return find (instrumentReals, binding); }
const KnobField<MInstrumentParams, int32_t>* instrumentInteger (int binding) { return find (instrumentIntegers, binding); }
const KnobField<MGroupParams, float>* groupReal (int binding) { return find (groupReals, binding); }
const ChoiceField* instrumentChoice (int binding) { return find (instrumentChoices, binding); }
const GroupChoice* groupChoice (int binding) { return find (groupChoices, binding); }
const FlagField* instrumentFlag (int binding) { return find (instrumentFlags, binding); }

bool isKnobBinding (int binding)
{
    // Bend and controller bindings have no row in the knob tables, so a true result does not
    // promise that a lookup finds one.
    return binding == bendBinding || isControllerBinding (binding) || instrumentReal (binding) != nullptr
        || instrumentInteger (binding) != nullptr || groupReal (binding) != nullptr;
}

std::optional<int> bindingOf (const juce::Component& control)
{
    // A missing property yields a void value, and isInt tests the stored type without converting,
    // so text such as "7" is not read as 7.
    const auto& binding = control.getProperties()["2"];
    return binding.isInt() ? std::optional<int> ((int) binding) : std::nullopt;
}
} // namespace CBindings
