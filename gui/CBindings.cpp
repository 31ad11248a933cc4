/*
 * Keeps constant tables that tie a layout's binding code to a member of the instrument or group
 * parameter block, and answers lookups in them. A control's code comes from bindingOf; the
 * matching row then supplies the member pointer, plus a mapping, update kind, reset value or upper
 * bound where its kind needs one. Knob rows are split by block and number type because a member
 * pointer's type names both. Nothing here writes a parameter, and the rows are constant, so a
 * returned pointer needs no release.
 */
#include "gui/CBindings.h"

namespace CBindings
{
namespace
{
const Mapping identity {};
// Positions 0 to 1 cover -30 to 6 dB: 0 gives (0 - 1) x 36 + 6 = -30, and 1 gives 6. The last two
// numbers undo this, -30 / 36 + 30 / 36 = 0, so both halves must change together or a written
// value is shown at another position.
const Mapping decibels { -1.0f, 36.0f, 6.0f, false, 1.0 / 36.0, 1.0 - 6.0 / 36.0 };
// Covers -1 to 1 with the centre position 0.5 giving 0.
const Mapping panning { -0.5f, 2.0f, 0.0f, false, 0.5, 0.5 };
// Covers 0 to 2, so the middle position leaves a scale of 1.
const Mapping envelopeScale { 0.0f, 2.0f, 0.0f, false, 0.5, 0.0 };

// The last column is a knob position, not a setting: gain resets to 1 - 6/36, which maps to -6 + 6
// = 0 dB. The 0.001 added for the LFO rate keeps its lowest value at 0.02 Hz instead of 0; showing
// only divides by 20, so that rate reads back as position 0.001.
const KnobField<MInstrumentParams, float> instrumentReals[] = {
    { MKnobBinding::glide, &MInstrumentParams::glideTimeMs, { 0.0f, 1000.0f, 0.0f, true, 0.001, 0.0 }, Update::none, 0.5 },
    { MKnobBinding::gain, &MInstrumentParams::gainDb, decibels, Update::instrument, 1.0 - 6.0 / 36.0 },
    { MKnobBinding::pan, &MInstrumentParams::pan, panning, Update::instrument, 0.5 },
    { MKnobBinding::lfoRate, &MInstrumentParams::lfoRateHz, { 0.001f, 20.0f, 0.0f, true, 1.0 / 20.0, 0.0 }, Update::instrument, 0.0 },
    { MKnobBinding::lfoDepth, &MInstrumentParams::lfoDepth, { 0.0f, 1.0f, 0.0f, true }, Update::none, 0.0 },
    { MKnobBinding::reverbSend, &MInstrumentParams::reverbSend, { 0.0f, 1.0f, 0.0f, true }, Update::instrument, 0.0 },
    { MKnobBinding::filterCutoff, &MInstrumentParams::filterCutoff, identity, Update::instrument, 1.0 },
    { MKnobBinding::distortionDrive, &MInstrumentParams::distortionDrive, identity, Update::instrument, 0.5 },
    { MKnobBinding::distortionGain, &MInstrumentParams::distortionGain, identity, Update::instrument, 0.5 },
    { MKnobBinding::distortionMix, &MInstrumentParams::distortionMix, identity, Update::instrument, 0.5 },
    { MKnobBinding::delayTime, &MInstrumentParams::delayTimeSec, identity, Update::instrument, 0.25 },
    { MKnobBinding::delayFeedback, &MInstrumentParams::delayFeedback, identity, Update::instrument, 0.3 },
    { MKnobBinding::delayMix, &MInstrumentParams::delayMix, identity, Update::instrument, 0.5 },
    { MKnobBinding::chorusFrequency, &MInstrumentParams::chorusFrequency, identity, Update::instrument, 0.5 },
    { MKnobBinding::chorusMod, &MInstrumentParams::chorusMod, identity, Update::instrument, 0.5 },
    { MKnobBinding::chorusMix, &MInstrumentParams::chorusMix, identity, Update::instrument, 0.5 },
    { MKnobBinding::reverbSize, &MInstrumentParams::reverbSize, identity, Update::instrument, 0.5 },
    { MKnobBinding::reverbDamping, &MInstrumentParams::reverbDamping, identity, Update::instrument, 0.5 },
    { MKnobBinding::reverbWidth, &MInstrumentParams::reverbWidth, identity, Update::instrument, 0.5 },
    { MKnobBinding::reverbMix, &MInstrumentParams::reverbMix, identity, Update::instrument, 0.5 },
};

// Truncation goes towards zero, so a written position may read back slightly off: fixed velocity
// at 0.5 gives 63.5, is stored as 63 and shows as about 0.496. The velocity floor runs from -60 to
// 0 and the top trim from -30 to 0; both reach 0 just before the knob's end, as -0.6 also
// truncates to 0.
const KnobField<MInstrumentParams, int32_t> instrumentIntegers[] = {
    { MKnobBinding::velocityFloor, &MInstrumentParams::velocityFloorDb, { -1.0f, 60.0f, 0.0f, false, 1.0 / 60.0, 1.0 }, Update::instrument, 0.0 },
    { MKnobBinding::velocityTopTrim, &MInstrumentParams::velocityTopTrimDb, { -1.0f, 30.0f, 0.0f, false, 1.0 / 30.0, 1.0 }, Update::instrument, 1.0 },
    { MKnobBinding::fixedVelocity, &MInstrumentParams::fixedVelocity, { 0.0f, 127.0f, 0.0f, false, 1.0 / 127.0, 0.0 }, Update::none, -1.0 },
};

const KnobField<MGroupParams, float> groupReals[] = {
    { MKnobBinding::groupGain, &MGroupParams::gainDb, decibels, Update::group, 1.0 - 6.0 / 36.0 },
    { MKnobBinding::groupAttack, &MGroupParams::attackScale, envelopeScale, Update::group, 0.5 },
    { MKnobBinding::groupDecay, &MGroupParams::decayScale, envelopeScale, Update::group, 0.5 },
    { MKnobBinding::groupSustain, &MGroupParams::sustainScale, envelopeScale, Update::group, 0.5 },
    { MKnobBinding::groupRelease, &MGroupParams::releaseScale, envelopeScale, Update::group, 0.5 },
    { MKnobBinding::groupReleaseTriggerDecay, &MGroupParams::releaseTriggerDecayMs, { 0.0f, 1000.0f, 0.0f, false, 0.001, 0.0 }, Update::group, 0.0 },
    { MKnobBinding::groupPan, &MGroupParams::pan, panning, Update::group, 0.5 },
    { MKnobBinding::groupTranspose, &MGroupParams::transpose, { -0.5f, 24.0f, 0.0f, false, 1.0 / 24.0, 0.5 }, Update::none, 0.5 },
};

// A choice is a whole number, so these rows need no mapping, only what to recompute after a
// change.
const ChoiceField instrumentChoices[] = {
    { MComboBinding::interpolation, &MInstrumentParams::interpolation, Update::none },
    { MComboBinding::velocityCurve, &MInstrumentParams::velocityCurve, Update::none },
    { MComboBinding::voiceMode, &MInstrumentParams::voiceMode, Update::none },
    { MComboBinding::lfoShape, &MInstrumentParams::lfoShape, Update::instrument },
    { MComboBinding::lfoTarget, &MInstrumentParams::lfoTarget, Update::none },
    { MComboBinding::lfoDepthSource, &MInstrumentParams::lfoDepthSource, Update::none },
    { MComboBinding::filterType, &MInstrumentParams::filterType, Update::instrument },
    { MComboBinding::delaySyncLeft, &MInstrumentParams::delaySyncLeft, Update::instrument },
    { MComboBinding::delaySyncRight, &MInstrumentParams::delaySyncRight, Update::instrument },
};

// The output bus has a real bound, 15, which fits sixteen buses counted from 0. The largest int
// sets no practical bound for the other two.
const GroupChoice groupChoices[] = {
    { MComboBinding::groupActivation, &MGroupParams::activation, std::numeric_limits<int>::max() },
    { MComboBinding::groupSelection, &MGroupParams::selection, std::numeric_limits<int>::max() },
    { MComboBinding::groupOutputBus, &MGroupParams::outputBus, 15 },
};

// These rows carry no update kind, so the code that writes a flag must know by itself what to
// recompute.
const FlagField instrumentFlags[] = {
    { MButtonBinding::distortionOn, &MInstrumentParams::distortionOn },
    { MButtonBinding::delayOn, &MInstrumentParams::delayOn },
    { MButtonBinding::chorusOn, &MInstrumentParams::chorusOn },
    { MButtonBinding::reverbOn, &MInstrumentParams::reverbOn },
    { MButtonBinding::convolutionOn, &MInstrumentParams::convolutionOn },
};

// Taking the array by reference lets the compiler deduce its length, so a new row needs no count
// to be updated. The code is converted to the enum type of the row's own binding, which lets one
// search serve knob, combo and button tables. If two rows had the same binding, the first would
// win.
template <typename Entry, size_t count>
const Entry* find (const Entry (&table)[count], int binding)
{
    for (const auto& entry : table)
        if (entry.binding == decltype (entry.binding) (binding))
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
    // The bend and controller bindings have no row in the knob tables, so they are tested
    // separately. The whole controller range counts, including the codes for which controllerOf
    // gives -1.
    return MKnobBinding (binding) == MKnobBinding::bend || isControllerBinding (binding) || instrumentReal (binding) != nullptr
        || instrumentInteger (binding) != nullptr || groupReal (binding) != nullptr;
}

std::optional<int> bindingOf (const juce::Component& control)
{
    // Without the type test, a missing property would convert to 0 and a text to whatever number
    // it starts with, and either could pass for a real code.
    const auto& binding = control.getProperties()["2"];
    return binding.isInt() ? std::optional<int> ((int) binding) : std::nullopt;
}
} // namespace CBindings
