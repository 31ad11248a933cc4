// The fields of the three parameter blocks by name, offset and type, written once
// for everything that addresses a field by its name: the instrument file tool,
// host parameters, the plug-in state and the player panel bindings.
#pragma once

#include "engine/MParameterBlocks.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

enum class MFieldType : std::uint8_t
{
    i32,
    u32,
    f32,
    u64,
    bytes // stored and preserved, not interpreted
};

struct MParameterField
{
    std::string_view name;
    std::size_t offset;
    std::size_t size;
    MFieldType type;
};

namespace MParameterFields
{
template <typename T>
constexpr MFieldType typeOf()
{
    if constexpr (std::is_same_v<T, std::int32_t>)
        return MFieldType::i32;
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return MFieldType::u32;
    else if constexpr (std::is_same_v<T, float>)
        return MFieldType::f32;
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        return MFieldType::u64;
    else
    {
        static_assert (std::is_array_v<T> && std::is_same_v<std::remove_extent_t<T>, std::uint8_t>);
        return MFieldType::bytes;
    }
}
} // namespace MParameterFields

// Name, offset, size and type all come from the member itself, so the table cannot
// disagree with the block.
#define QSP_FIELD(Block, member) \
    MParameterField { #member, offsetof (Block, member), sizeof (Block::member), MParameterFields::typeOf<decltype (Block::member)>() }

namespace MParameterFields
{
inline constexpr std::array instrument {
    QSP_FIELD (MInstrumentParams, streamBufferFrames), QSP_FIELD (MInstrumentParams, streamBufferFramesSetting),
    QSP_FIELD (MInstrumentParams, sixteenBit),         QSP_FIELD (MInstrumentParams, sixteenBitSetting),
    QSP_FIELD (MInstrumentParams, diskStreaming),      QSP_FIELD (MInstrumentParams, diskStreamingSetting),
    QSP_FIELD (MInstrumentParams, polyphony),          QSP_FIELD (MInstrumentParams, polyphonySetting),
    QSP_FIELD (MInstrumentParams, interpolation),      QSP_FIELD (MInstrumentParams, velocityCurve),
    QSP_FIELD (MInstrumentParams, voiceMode),          QSP_FIELD (MInstrumentParams, glideTimeMs),
    QSP_FIELD (MInstrumentParams, gainDb),             QSP_FIELD (MInstrumentParams, pan),
    QSP_FIELD (MInstrumentParams, lfoShape),           QSP_FIELD (MInstrumentParams, lfoTarget),
    QSP_FIELD (MInstrumentParams, lfoDepthSource),     QSP_FIELD (MInstrumentParams, lfoRateHz),
    QSP_FIELD (MInstrumentParams, lfoDepth),           QSP_FIELD (MInstrumentParams, reverbSend),
    QSP_FIELD (MInstrumentParams, velocityFloorDb),    QSP_FIELD (MInstrumentParams, velocityTopTrimDb),
    QSP_FIELD (MInstrumentParams, unused88),           QSP_FIELD (MInstrumentParams, filterType),
    QSP_FIELD (MInstrumentParams, filterCutoff),       QSP_FIELD (MInstrumentParams, panelColour),
    QSP_FIELD (MInstrumentParams, clipOutput),         QSP_FIELD (MInstrumentParams, distortionOn),
    QSP_FIELD (MInstrumentParams, distortionDrive),    QSP_FIELD (MInstrumentParams, distortionGain),
    QSP_FIELD (MInstrumentParams, distortionMix),      QSP_FIELD (MInstrumentParams, fixedVelocity),
    QSP_FIELD (MInstrumentParams, convolutionOn),      QSP_FIELD (MInstrumentParams, delaySyncRight),
    QSP_FIELD (MInstrumentParams, delayOn),            QSP_FIELD (MInstrumentParams, delayTimeSec),
    QSP_FIELD (MInstrumentParams, delaySyncLeft),      QSP_FIELD (MInstrumentParams, delayFeedback),
    QSP_FIELD (MInstrumentParams, delayMix),           QSP_FIELD (MInstrumentParams, chorusOn),
    QSP_FIELD (MInstrumentParams, chorusFrequency),    QSP_FIELD (MInstrumentParams, chorusMod),
    QSP_FIELD (MInstrumentParams, chorusMix),          QSP_FIELD (MInstrumentParams, reverbOn),
    QSP_FIELD (MInstrumentParams, reverbSize),         QSP_FIELD (MInstrumentParams, reverbDamping),
    QSP_FIELD (MInstrumentParams, reverbWidth),        QSP_FIELD (MInstrumentParams, reverbMix),
    QSP_FIELD (MInstrumentParams, reserved),
};

inline constexpr std::array group {
    QSP_FIELD (MGroupParams, activation),     QSP_FIELD (MGroupParams, midiChannel),
    QSP_FIELD (MGroupParams, switchNote),     QSP_FIELD (MGroupParams, switchController),
    QSP_FIELD (MGroupParams, switchLow),      QSP_FIELD (MGroupParams, switchHigh),
    QSP_FIELD (MGroupParams, switchProgram),  QSP_FIELD (MGroupParams, selection),
    QSP_FIELD (MGroupParams, attackScale),    QSP_FIELD (MGroupParams, decayScale),
    QSP_FIELD (MGroupParams, sustainScale),   QSP_FIELD (MGroupParams, releaseScale),
    QSP_FIELD (MGroupParams, lowKey),         QSP_FIELD (MGroupParams, highKey),
    QSP_FIELD (MGroupParams, highVelocity),   QSP_FIELD (MGroupParams, lowVelocity),
    QSP_FIELD (MGroupParams, releaseTrigger), QSP_FIELD (MGroupParams, releaseTriggerDecayMs),
    QSP_FIELD (MGroupParams, gainDb),         QSP_FIELD (MGroupParams, muted),
    QSP_FIELD (MGroupParams, outputBus),      QSP_FIELD (MGroupParams, pan),
    QSP_FIELD (MGroupParams, active),         QSP_FIELD (MGroupParams, transpose),
    QSP_FIELD (MGroupParams, reserved),
};

inline constexpr std::array sample {
    QSP_FIELD (MSampleParams, rootKey),       QSP_FIELD (MSampleParams, lowKey),
    QSP_FIELD (MSampleParams, highKey),       QSP_FIELD (MSampleParams, highVelocity),
    QSP_FIELD (MSampleParams, lowVelocity),   QSP_FIELD (MSampleParams, loopMode),
    QSP_FIELD (MSampleParams, startFrame),    QSP_FIELD (MSampleParams, endFrame),
    QSP_FIELD (MSampleParams, loopStart),     QSP_FIELD (MSampleParams, loopEnd),
    QSP_FIELD (MSampleParams, gainDb),        QSP_FIELD (MSampleParams, pan),
    QSP_FIELD (MSampleParams, attackMs),      QSP_FIELD (MSampleParams, decayMs),
    QSP_FIELD (MSampleParams, sustainDb),     QSP_FIELD (MSampleParams, releaseMs),
    QSP_FIELD (MSampleParams, fineTuneCents), QSP_FIELD (MSampleParams, fixedPitch),
    QSP_FIELD (MSampleParams, ignoreVelocity), QSP_FIELD (MSampleParams, chokeGroup),
    QSP_FIELD (MSampleParams, loopCrossfade), QSP_FIELD (MSampleParams, reserved),
};

/** True when the fields follow one another without gap or overlap and end at size. */
template <std::size_t count>
constexpr bool coversBlock (const std::array<MParameterField, count>& fields, std::size_t size)
{
    std::size_t next = 0;
    for (const auto& field : fields)
    {
        if (field.offset != next)
            return false;
        next += field.size;
    }
    return next == size;
}

static_assert (coversBlock (instrument, sizeof (MInstrumentParams)));
static_assert (coversBlock (group, sizeof (MGroupParams)));
static_assert (coversBlock (sample, sizeof (MSampleParams)));

template <typename Block>
constexpr std::span<const MParameterField> of()
{
    if constexpr (std::is_same_v<Block, MInstrumentParams>)
        return instrument;
    else if constexpr (std::is_same_v<Block, MGroupParams>)
        return group;
    else
    {
        static_assert (std::is_same_v<Block, MSampleParams>);
        return sample;
    }
}

/** The field of that name, or null. */
const MParameterField* find (std::span<const MParameterField> fields, std::string_view name);

/** The field's value as a double (exact for every value the integer fields hold
    in practice: frames up to 2^53); 0 for byte ranges. */
double load (const void* block, const MParameterField& field);

/** Stores the value into the field; false (nothing stored) for a byte range, a
    non-finite value, or an integer field given a fraction or a value outside its type. */
bool store (void* block, const MParameterField& field, double value);

/** Copies a whole block field by field with relaxed single-field stores, so a
    block that other threads store single fields into can be replaced without a
    data race; byte ranges, which nobody else writes, are copied plainly. */
void copyRelaxed (void* destination, const void* source, std::span<const MParameterField> fields);

template <typename Block>
void copyBlockRelaxed (Block& destination, const Block& source)
{
    copyRelaxed (&destination, &source, of<Block>());
}

/** Sets every float field that holds no finite number to 0. Blocks from outside
    (files, saved states) may hold any bits, and the range limits applied where
    the engine uses a value let NaN through into the audio. */
void clearNonFinite (void* block, std::span<const MParameterField> fields);

template <typename Block>
void clearNonFiniteFloats (Block& block)
{
    clearNonFinite (&block, of<Block>());
}
} // namespace MParameterFields

#undef QSP_FIELD
