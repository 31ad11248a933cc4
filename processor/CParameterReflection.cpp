/*
 * Sets the host parameters to values read out of the engine's parameter blocks. Each parameter's
 * ID is turned into a field offset, the field is read there as plain bytes, and the result is
 * normalised and set. showSaved brings blocks from its caller and showEngine copies the live ones;
 * both hold showMutex while show walks the list that parametersAdded filled. If any value changed,
 * one asynchronous update asks the owner to refresh the host's display.
 */
#include "processor/CParameterReflection.h"

#include "processor/CParameterBlockAccess.h"
#include "processor/CQSP.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Host parameters exist for this many groups.
constexpr int groupParameterCount = 10;

/** The field a host parameter code names: an offset into a block, or -1. */
int instrumentFieldOffset (int code)
{
    using P = MInstrumentParams;
    switch (code)
    {
        case 1: return offsetof (P, glideTimeMs);
        case 2: return offsetof (P, gainDb);
        case 3: return offsetof (P, pan);
        case 4: return offsetof (P, lfoRateHz);
        case 5: return offsetof (P, lfoDepth);
        case 10: return offsetof (P, filterCutoff);
        // show reads codes 200 to 299 as int32_t and other codes as float, so a field added here
        // needs a code that fits its type.
        case 200: return offsetof (P, distortionOn);
        case 201: return offsetof (P, delayOn);
        case 202: return offsetof (P, chorusOn);
        case 203: return offsetof (P, reverbOn);
        case 400: return offsetof (P, distortionDrive);
        case 401: return offsetof (P, distortionGain);
        case 402: return offsetof (P, distortionMix);
        case 405: return offsetof (P, delayTimeSec);
        case 406: return offsetof (P, delayFeedback);
        case 407: return offsetof (P, delayMix);
        case 408: return offsetof (P, chorusFrequency);
        case 409: return offsetof (P, chorusMod);
        case 410: return offsetof (P, chorusMix);
        case 411: return offsetof (P, reverbSize);
        case 412: return offsetof (P, reverbDamping);
        case 413: return offsetof (P, reverbWidth);
        case 414: return offsetof (P, reverbMix);
        default: return -1;
    }
}

// Codes of a group's fields, looked up once show has split off the group index. show reads each as
// a float.
int groupFieldOffset (int code)
{
    using G = MGroupParams;
    switch (code)
    {
        case 100: return offsetof (G, gainDb);
        case 101: return offsetof (G, attackScale);
        case 102: return offsetof (G, decayScale);
        case 103: return offsetof (G, sustainScale);
        case 104: return offsetof (G, releaseScale);
        case 106: return offsetof (G, pan);
        case 107: return offsetof (G, transpose);
        default: return -1;
    }
}

/** The parameter's ID as the other formats see it: LV2 IDs carry a leading "p"
    and "_" for the space. */
juce::String plainId (const juce::AudioProcessorParameter& parameter)
{
    // A parameter without an ID gives an empty text, which show reads as code 0 and skips.
    const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter);
    if (withId == nullptr)
        return {};
    auto id = withId->getParameterID();
    // For example "p3_101" becomes "3 101" and "p10" becomes "10".
    if (id.startsWithChar ('p'))
        id = id.substring (1).replaceCharacter ('_', ' ');
    return id;
}

// Copies the bytes out, so Field must be the type really stored at the offset.
template <typename Field>
Field fieldAt (const void* block, int offset)
{
    Field value;
    std::memcpy (&value, static_cast<const char*> (block) + offset, sizeof (value));
    return value;
}

// Marks the current thread as reflecting for one scope. The default ID put back at the end equals
// no running thread's, so isReflectingOnThisThread is then false everywhere.
struct ScopedReflecting
{
    explicit ScopedReflecting (std::atomic<std::thread::id>& threadToSet) : thread (threadToSet)
    {
        thread = std::this_thread::get_id();
    }
    ~ScopedReflecting() { thread = std::thread::id(); }
    std::atomic<std::thread::id>& thread;
};
} // namespace

CParameterReflection::CParameterReflection (CQSP& ownerToUse) : owner (ownerToUse)
{
}

CParameterReflection::~CParameterReflection()
{
    // An update still queued must not call back into an object being destroyed.
    cancelPendingUpdate();
}

void CParameterReflection::parametersAdded()
{
    const std::lock_guard<std::mutex> lock (showMutex);
    parameters = owner.getParameters();
}

void CParameterReflection::showSaved (const MInstrumentParams& saved, const MGroupParams* groups, int groupCount)
{
    const std::lock_guard<std::mutex> lock (showMutex);
    show (saved, groups, groupCount);
}

void CParameterReflection::showEngine (int ticket)
{
    const std::lock_guard<std::mutex> lock (showMutex);
    // Checked under the lock, because a newer job may have been requested while this one waited
    // for another show.
    if (ticket != owner.latestJobTicket())
        return;

    const auto params = CParameterBlockAccess::snapshot (owner.instrument.parameters());
    std::vector<MGroupParams> groups;
    {
        // The view lives only for the copying and is gone before show sets parameters, which runs
        // their change handlers.
        const auto view = owner.instrument.viewGroups();
        for (int i = 0; i < std::min (view.count(), groupParameterCount); ++i)
            groups.push_back (CParameterBlockAccess::snapshot (view.at (i)->params));
    }
    show (params, groups.data(), (int) groups.size());
}

void CParameterReflection::show (const MInstrumentParams& params, const MGroupParams* groups, int groupCount)
{
    bool changed = false;
    for (auto* parameter : parameters)
    {
        const auto id = plainId (*parameter);
        const auto space = id.indexOfChar (' ');
        // A space marks a group parameter: "3 101" is field 101, attackScale, of the group at
        // index 3, counted from 0.
        if (space < 0)
        {
            const int code = id.getIntValue();
            const int offset = instrumentFieldOffset (code);
            if (offset < 0)
                continue;
            const bool isSwitch = code >= 200 && code < 300;
            const float value = isSwitch ? (fieldAt<int32_t> (&params, offset) != 0 ? 1.0f : 0.0f)
                                         : fieldAt<float> (&params, offset);
            changed |= showValue (*parameter, value);
            continue;
        }

        if (groupCount < 0)
            continue;
        const int groupIndex = id.substring (0, space).getIntValue();
        const int offset = groupFieldOffset (id.substring (space + 1).getIntValue());
        if (offset < 0)
            continue;
        // With a count of 0 every group parameter takes its default and groups is never read, so
        // it may then be null.
        if (groupIndex < groupCount)
        {
            changed |= showValue (*parameter, fieldAt<float> (&groups[groupIndex], offset));
        }
        else if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            // A group the instrument does not have: its parameter does nothing and shows its default.
            changed |= showValue (*parameter, ranged->convertFrom0to1 (ranged->getDefaultValue()));
        }
    }

    if (changed)
        triggerAsyncUpdate();
}

bool CParameterReflection::showValue (juce::AudioProcessorParameter& parameter, float plainValue)
{
    // Non-finite values never reach the engine from a state; the engine keeps its own.
    if (! std::isfinite (plainValue))
        return false;

    float normalised = plainValue;
    // Snapping comes first, so a value outside the range lands on its nearest end: 25 in a linear
    // range of 0 to 20 becomes 20, then 1.
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&parameter))
        normalised = ranged->convertTo0to1 (ranged->getNormalisableRange().snapToLegalValue (plainValue));
    normalised = juce::jlimit (0.0f, 1.0f, normalised);
    // An equal value is left out, so a show that changes nothing runs no handlers and asks for no
    // refresh.
    if (parameter.getValue() == normalised)
        return false;

    // Must be in place before setValue, whose change handlers ask isReflectingOnThisThread, and
    // last through the message below.
    const ScopedReflecting scope (reflectingThread);
    parameter.setValue (normalised);
    if (owner.wrapperType == juce::AudioProcessor::wrapperType_LV2)
        parameter.sendValueChangedMessageToListeners (normalised);
    return true;
}

void CParameterReflection::handleAsyncUpdate()
{
    // The owner passes this on only once the host has called prepareToPlay.
    owner.updateHostDisplayOnceReady (juce::AudioProcessor::ChangeDetails().withParameterInfoChanged (true));
}
