#include "processor/CQSPParameters.h"

#include "engine/MRelaxed.h"
#include "processor/CQSP.h"

namespace
{
/** The host-facing ID. JUCE's LV2 wrapper writes an ID into its metadata as a name
    in which a leading digit and every escaped character become "_": "2", "3" and
    "4" would all be "_", and the ten "k 104" one "__20104". LV2 hosts therefore see
    a letter in front and "_" for the space; every other format the ID itself. */
juce::ParameterID hostId (const CQSP& owner, const juce::String& id)
{
    if (owner.wrapperType == juce::AudioProcessor::wrapperType_LV2)
        return { "p" + id.replaceCharacter (' ', '_'), 0 };
    return { id, 0 };
}

juce::AudioParameterFloatAttributes labelled (const juce::String& unitLabel)
{
    return juce::AudioParameterFloatAttributes().withLabel (unitLabel);
}

/** The field of a group's block that a group parameter code names; null for a code without one. */
float MGroupParams::*groupField (int code)
{
    switch (code)
    {
        case 100: return &MGroupParams::gainDb;
        case 101: return &MGroupParams::attackScale;
        case 102: return &MGroupParams::decayScale;
        case 103: return &MGroupParams::sustainScale;
        case 104: return &MGroupParams::releaseScale;
        case 106: return &MGroupParams::pan;
        case 107: return &MGroupParams::transpose;
        default: return nullptr;
    }
}
} // namespace

CQSPParameter::CQSPParameter (CQSP& ownerToUse, int code, const juce::String& parameterName, const juce::String& unitLabel,
                              float min, float max, float defaultValue, float* targetField)
    : juce::AudioParameterFloat (hostId (ownerToUse, juce::String (code)), parameterName,
                                 juce::NormalisableRange<float> (min, max, 0.0f, 1.0f), defaultValue, labelled (unitLabel)),
      owner (ownerToUse),
      target (targetField)
{
    // Glide time and filter cutoff need fine control near their low end.
    if (code == 1 || code == 10)
        range.skew = 0.2f;
}

// A change arriving while a load replaces the blocks is dropped: the loaded file's
// values replace it anyway, and the loader's block reads are not shared stores.

void CQSPParameter::valueChanged (float newValue)
{
    if (! owner.isReplacingModel())
    {
        qsp::relaxedStore (*target, newValue);
        owner.instrument.updateParameters();
    }
    owner.refreshEditor();
}

CQSPBoolParameter::CQSPBoolParameter (CQSP& ownerToUse, int code, const juce::String& parameterName, bool defaultValue,
                                      int32_t* targetField)
    : juce::AudioParameterBool (hostId (ownerToUse, juce::String (code)), parameterName, defaultValue),
      owner (ownerToUse),
      target (targetField)
{
}

void CQSPBoolParameter::valueChanged (bool on)
{
    if (! owner.isReplacingModel())
    {
        qsp::relaxedStore (*target, on ? 1 : 0);
        owner.instrument.updateParameters();
    }
    owner.refreshEditor();
}

CQSPGroupParameter::CQSPGroupParameter (CQSP& ownerToUse, int codeToUse, const juce::String& parameterName,
                                        const juce::String& unitLabel, float min, float max, float defaultValue,
                                        int groupIndexToUse)
    : juce::AudioParameterFloat (hostId (ownerToUse, juce::String (groupIndexToUse) + " " + juce::String (codeToUse)),
                                 parameterName, juce::NormalisableRange<float> (min, max, 0.0f, 1.0f), defaultValue,
                                 labelled (unitLabel)),
      owner (ownerToUse),
      // Kept rather than read back from the ID at each change: changes may arrive
      // on the audio thread, where no text is parsed.
      code (codeToUse),
      groupIndex (groupIndexToUse)
{
}

// The change may come on the audio thread: the engine takes it without a lock, and
// drops it while a load replaces the groups (the loaded file's values win anyway).
void CQSPGroupParameter::valueChanged (float newValue)
{
    if (const auto field = code > 99 ? groupField (code) : nullptr; field != nullptr && ! owner.isReplacingModel())
        owner.instrument.storeGroupField (groupIndex, field, newValue);
    owner.refreshEditor();
}

namespace CQSPParameters
{
namespace
{
using Group = juce::AudioProcessorParameterGroup;

std::unique_ptr<Group> instrumentGroup (CQSP& p)
{
    auto& f = p.instrument.parameters();
    auto group = std::make_unique<Group> ("instrument", "Instrument Parameters", "-");
    group->addChild (std::make_unique<CQSPParameter> (p, 2, "Gain", "dB", -60.0f, 6.0f, 0.0f, &f.gainDb));
    group->addChild (std::make_unique<CQSPParameter> (p, 3, "Pan", "", -1.0f, 1.0f, 0.0f, &f.pan));
    group->addChild (std::make_unique<CQSPParameter> (p, 1, "Glide Time", "s", 0.0f, 1.0f, 0.0f, &f.glideTimeMs));
    group->addChild (std::make_unique<CQSPParameter> (p, 10, "Filter Cutoff Frequency", "", 0.0f, 1.0f, 1.0f, &f.filterCutoff));
    group->addChild (std::make_unique<CQSPParameter> (p, 4, "LFO Rate", "hz", 0.001f, 20.0f, 1.0f, &f.lfoRateHz));
    group->addChild (std::make_unique<CQSPParameter> (p, 5, "LFO Depth", "", 0.0f, 1.0f, 1.0f, &f.lfoDepth));
    return group;
}

std::unique_ptr<Group> unitGroup (const char* id, const char* name)
{
    return std::make_unique<Group> (id, name, "-");
}

std::unique_ptr<CQSPParameter> level (CQSP& p, int code, const char* name, float* target, float max = 1.0f,
                                      const char* unit = "")
{
    return std::make_unique<CQSPParameter> (p, code, name, unit, 0.0f, max, 0.0f, target);
}

std::unique_ptr<Group> effectGroup (CQSP& p)
{
    auto& f = p.instrument.parameters();

    auto dist = unitGroup ("dist", "Distortion Parameters");
    dist->addChild (std::make_unique<CQSPBoolParameter> (p, 200, "Distortion Enable", false, &f.distortionOn));
    dist->addChild (level (p, 400, "Distortion Drive", &f.distortionDrive));
    dist->addChild (level (p, 401, "Distortion Gain", &f.distortionGain));
    dist->addChild (level (p, 402, "Distortion Mix", &f.distortionMix));

    auto delay = unitGroup ("delay", "Delay Parameters");
    delay->addChild (std::make_unique<CQSPBoolParameter> (p, 201, "Delay Enable", false, &f.delayOn));
    delay->addChild (level (p, 405, "Delay Time", &f.delayTimeSec, 8.0f, "s"));
    delay->addChild (level (p, 406, "Delay Feedback", &f.delayFeedback));
    delay->addChild (level (p, 407, "Delay Mix", &f.delayMix));

    auto chorus = unitGroup ("chorus", "Chorus Parameters");
    chorus->addChild (std::make_unique<CQSPBoolParameter> (p, 202, "Chorus Enable", false, &f.chorusOn));
    chorus->addChild (level (p, 409, "Chorus Mod", &f.chorusMod));
    chorus->addChild (level (p, 408, "Chorus Frequency", &f.chorusFrequency));
    chorus->addChild (level (p, 410, "Chorus Mix", &f.chorusMix));

    auto reverb = unitGroup ("reverb", "Reverb Parameters");
    reverb->addChild (std::make_unique<CQSPBoolParameter> (p, 203, "Reverb Enable", false, &f.reverbOn));
    reverb->addChild (level (p, 411, "Reverb Size", &f.reverbSize));
    reverb->addChild (level (p, 412, "Reverb Damping", &f.reverbDamping));
    reverb->addChild (level (p, 413, "Reverb Width", &f.reverbWidth));
    reverb->addChild (level (p, 414, "Reverb Mix", &f.reverbMix));

    auto group = std::make_unique<Group> ("fxs", "Effect Parameters", "-");
    group->addChild (std::move (dist), std::move (delay), std::move (chorus), std::move (reverb));
    return group;
}

std::unique_ptr<Group> groupsGroup (CQSP& p)
{
    struct GroupField
    {
        int code;
        const char* suffix;
        const char* unit;
        float min, max, defaultValue;
    };
    static constexpr GroupField fields[] = {
        { 100, "Gain", "dB", -60.0f, 6.0f, 0.0f },
        { 106, "Pan", "", -1.0f, 1.0f, 0.0f },
        { 107, "Tune", "semitone", -12.0f, 12.0f, 0.0f },
        { 101, "Attack", "", 0.0f, 2.0f, 1.0f },
        { 102, "Decay", "", 0.0f, 2.0f, 1.0f },
        { 103, "Sustain", "", 0.0f, 2.0f, 1.0f },
        { 104, "Release", "", 0.0f, 2.0f, 1.0f },
    };

    auto groups = std::make_unique<Group> ("groups", "Group Parameters", "-");
    for (int k = 1; k <= 10; ++k)
    {
        // Every subgroup ID ends in a space, so names carry two spaces before "Parameters".
        const auto id = "Group " + juce::String (k) + " ";
        auto group = std::make_unique<Group> (id, id + " Parameters", "-");
        for (const auto& field : fields)
            group->addChild (std::make_unique<CQSPGroupParameter> (p, field.code, id + field.suffix, field.unit,
                                                                   field.min, field.max, field.defaultValue, k - 1));
        groups->addChild (std::move (group));
    }
    return groups;
}
} // namespace

void addTo (CQSP& processor)
{
    processor.addParameterGroup (instrumentGroup (processor));
    processor.addParameterGroup (effectGroup (processor));
    processor.addParameterGroup (groupsGroup (processor));
}
} // namespace CQSPParameters
