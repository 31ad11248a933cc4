/*
 * Predicts what a host should display for each parameter after a state blob is restored. The
 * parameter table is built once and gives each entry's range, skew and place in the blob;
 * expectedAfterRestore walks it, reads each field and converts it with normalised. The results
 * keep the table's order, so an index means the same parameter in both lists.
 */
#include "HostParameterTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qsptest
{
// Maps the range onto 0 to 1, so max must be above min. A Gain of 0 dB in -60 to 6 gives 60 / 66 =
// 0.909; a cutoff of 0.5 with skew 0.2 gives 0.5^0.2 = 0.871.
float HostParameter::normalised (float plain) const
{
    if (isSwitch)
        return plain != 0.0f ? 1.0f : 0.0f;
    // Clamped before the power below, which would give NaN for a negative proportion and a
    // fractional skew.
    const float proportion = (std::clamp (plain, min, max) - min) / (max - min);
    return skew == 1.0f ? proportion : std::pow (proportion, skew);
}

const std::vector<HostParameter>& hostParameters()
{
    static const std::vector<HostParameter> table = []
    {
        const auto level = [] (const char* name, size_t offset, float max = 1.0f)
        { return HostParameter { name, -1, offset, false, 0.0f, max, 1.0f, 0.0f }; };
        const auto onOff = [] (const char* name, size_t offset)
        { return HostParameter { name, -1, offset, true, 0.0f, 1.0f, 1.0f, 0.0f }; };

        // The position in this list is the host's index, so entries must not be sorted by offset:
        // Chorus Mod (164) stands before Chorus Frequency (160).
        std::vector<HostParameter> parameters {
            { "Gain", -1, 48, false, -60.0f, 6.0f, 1.0f, 0.0f },
            { "Pan", -1, 52, false, -1.0f, 1.0f, 1.0f, 0.0f },
            { "Glide Time", -1, 44, false, 0.0f, 1.0f, 0.2f, 0.0f },
            { "Filter Cutoff Frequency", -1, 96, false, 0.0f, 1.0f, 0.2f, 1.0f },
            { "LFO Rate", -1, 68, false, 0.001f, 20.0f, 1.0f, 1.0f },
            { "LFO Depth", -1, 72, false, 0.0f, 1.0f, 1.0f, 1.0f },
            onOff ("Distortion Enable", 108), level ("Distortion Drive", 112), level ("Distortion Gain", 116),
            level ("Distortion Mix", 120),
            onOff ("Delay Enable", 136), level ("Delay Time", 140, 8.0f), level ("Delay Feedback", 148),
            level ("Delay Mix", 152),
            onOff ("Chorus Enable", 156), level ("Chorus Mod", 164), level ("Chorus Frequency", 160),
            level ("Chorus Mix", 168),
            onOff ("Reverb Enable", 172), level ("Reverb Size", 176), level ("Reverb Damping", 180),
            level ("Reverb Width", 184), level ("Reverb Mix", 188),
        };

        struct GroupField
        {
            const char* suffix;
            size_t offset;
            float min, max, defaultValue;
        };
        const GroupField fields[] = {
            { "Gain", 72, -60.0f, 6.0f, 0.0f }, { "Pan", 84, -1.0f, 1.0f, 0.0f }, { "Tune", 92, -12.0f, 12.0f, 0.0f },
            { "Attack", 32, 0.0f, 2.0f, 1.0f }, { "Decay", 36, 0.0f, 2.0f, 1.0f }, { "Sustain", 40, 0.0f, 2.0f, 1.0f },
            { "Release", 44, 0.0f, 2.0f, 1.0f },
        };
        // Adds 7 entries for each of 10 groups after the 23 above. Names count from 1 and the
        // group field from 0: "Group 3 Tune" is group 2 at index 23 + 2 * 7 + 2 = 39.
        for (int group = 0; group < 10; ++group)
            for (const auto& field : fields)
                parameters.push_back ({ "Group " + std::to_string (group + 1) + " " + field.suffix, group, field.offset,
                                        false, field.min, field.max, 1.0f, field.defaultValue });
        return parameters;
    }();
    return table;
}

std::vector<float> expectedAfterRestore (const std::vector<uint8_t>& blob)
{
    const StateLayout layout { (size_t) (std::find (blob.begin(), blob.end(), 0) - blob.begin()) + 1 };
    int32_t groupCount = 0;
    // Copied bytewise because the path's length decides where the engine part starts, so its
    // fields may be unaligned.
    std::memcpy (&groupCount, blob.data() + layout.engineStart + StateLayout::groupCount, sizeof (groupCount));

    std::vector<float> expected;
    for (const auto& parameter : hostParameters())
    {
        // A group absent from the blob has no record to read and shows its default. Instrument
        // parameters have group -1 and pass this test for any count from 0 up.
        if (parameter.group >= groupCount)
        {
            expected.push_back (parameter.normalised (parameter.defaultValue));
            continue;
        }
        // For example, "Group 2 Pan" lies at engineStart + 600 + 580 + 84.
        const auto* field = blob.data() + layout.fieldAt (parameter);
        float plain;
        if (parameter.isSwitch)
        {
            int32_t on;
            std::memcpy (&on, field, sizeof (on));
            plain = (float) on;
        }
        else
        {
            std::memcpy (&plain, field, sizeof (plain));
        }
        expected.push_back (parameter.normalised (plain));
    }
    return expected;
}
} // namespace qsptest
