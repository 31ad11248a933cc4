// The host parameters: each one drives a single field of the engine's parameter
// blocks. The flow is one way, from the host into the engine; the engine recomputes
// what depends on the field on its own audio thread.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

class CQSP;

/** A float field of the instrument's parameter block. */
class CQSPParameter : public juce::AudioParameterFloat
{
public:
    CQSPParameter (CQSP& owner, int code, const juce::String& parameterName, const juce::String& unitLabel,
                   float min, float max, float defaultValue, float* target);
    ~CQSPParameter() override = default;

protected:
    void valueChanged (float newValue) override;

private:
    CQSP& owner;
    float* target;
};

/** An on/off field (0 or 1) of the instrument's parameter block. */
class CQSPBoolParameter : public juce::AudioParameterBool
{
public:
    CQSPBoolParameter (CQSP& owner, int code, const juce::String& parameterName, bool defaultValue, int32_t* target);
    ~CQSPBoolParameter() override = default;

protected:
    void valueChanged (bool on) override;

private:
    CQSP& owner;
    int32_t* target;
};

/** A field of one group's parameter block. The group is looked up at each change:
    groups come and go with the loaded instrument. */
class CQSPGroupParameter : public juce::AudioParameterFloat
{
public:
    CQSPGroupParameter (CQSP& owner, int code, const juce::String& parameterName, const juce::String& unitLabel,
                        float min, float max, float defaultValue, int groupIndex);
    ~CQSPGroupParameter() override = default;

protected:
    void valueChanged (float newValue) override;

private:
    CQSP& owner;
    const int code;
    const int groupIndex;
};

namespace CQSPParameters
{
/** The instrument, effect and group parameter groups, in host order. */
void addTo (CQSP& processor);
} // namespace CQSPParameters
