// The 93 host parameters as a host sees them, with the field of the state blob
// each one shows: instrument fields at their offset in the instrument block, group
// fields at their offset in a group's record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qsptest
{
struct HostParameter
{
    std::string name;
    int group;          // -1 for the instrument and effect parameters
    size_t fieldOffset; // within the instrument block or the group's record
    bool isSwitch;      // an int32 field of 0 or 1
    float min, max, skew, defaultValue;

    /** The normalised value a host shows for a plain field value, clamped to the range. */
    float normalised (float plain) const;
};

/** In host order. */
const std::vector<HostParameter>& hostParameters();

/** The offsets of a state blob's parts; the engine part starts after the path's zero byte. */
struct StateLayout
{
    static constexpr size_t instrumentBlock = 592, groupRecord = 580;
    static constexpr size_t groupCount = instrumentBlock, groupRecords = instrumentBlock + 8;
    size_t engineStart;

    size_t fieldAt (const HostParameter& parameter) const
    {
        return engineStart + (parameter.group < 0 ? 0 : groupRecords + groupRecord * (size_t) parameter.group)
               + parameter.fieldOffset;
    }
};

/** The normalised value the host should show for each parameter after the blob is
    restored into an instrument with the blob's group count. */
std::vector<float> expectedAfterRestore (const std::vector<uint8_t>& blob);
} // namespace qsptest
