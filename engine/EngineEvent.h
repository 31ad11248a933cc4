#pragma once

#include <cstdint>

/** A queued MIDI event: status (type in the high nibble, channel in the low),
    two data bytes and the sample offset within the block at which it is due. */
struct EngineEvent
{
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    int32_t offset = 0;
};

/** A change of the instrument's group state asked for by a thread other than the
    audio thread. The audio thread applies it at the start of its next block, so it
    is the only thread that ever changes the active group list while audio runs;
    while audio is idle the thread that asks applies it (MInstrument::postChange). */
struct EngineChange
{
    enum class Kind : uint8_t
    {
        activateGroup,
        deactivateGroup,
        selectOnlyGroup // deactivate every other group, then activate this one
    };

    Kind kind = Kind::activateGroup;
    int32_t groupIndex = -1;
};
