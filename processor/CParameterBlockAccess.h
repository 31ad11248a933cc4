// Field-by-field copies of the engine's parameter blocks for the threads that
// share them with the audio thread: every field is one relaxed, untorn access, so
// a block can be read for the state while host parameters store into it, and
// restored while audio runs.
#pragma once

#include "engine/MParameterFields.h"
#include "engine/MRelaxed.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace CParameterBlockAccess
{
namespace detail
{
template <typename T>
void loadField (void* copy, const void* shared, size_t offset) noexcept
{
    const T value = qsp::relaxedLoad (*reinterpret_cast<const T*> (static_cast<const char*> (shared) + offset));
    std::memcpy (static_cast<char*> (copy) + offset, &value, sizeof (T));
}

template <typename T>
void storeSaved (T& shared, T saved) noexcept
{
    // No setting is ever saved as infinity or not-a-number: such a value came from
    // a damaged or forged state, and the loaded value stays.
    if constexpr (std::is_floating_point_v<T>)
        if (! std::isfinite (saved))
            return;
    qsp::relaxedStore (shared, saved);
}

template <typename Block, typename... Members>
void storeFields (Block& shared, const Block& source, Members... members) noexcept
{
    (storeSaved (shared.*members, source.*members), ...);
}
} // namespace detail

/** A copy of a block that other threads may be storing fields into. */
template <typename Block>
Block snapshot (const Block& shared) noexcept
{
    Block copy;
    for (const auto& field : MParameterFields::of<Block>())
    {
        switch (field.type)
        {
            case MFieldType::i32: detail::loadField<int32_t> (&copy, &shared, field.offset); break;
            case MFieldType::u32: detail::loadField<uint32_t> (&copy, &shared, field.offset); break;
            case MFieldType::f32: detail::loadField<float> (&copy, &shared, field.offset); break;
            case MFieldType::u64: detail::loadField<uint64_t> (&copy, &shared, field.offset); break;
            case MFieldType::bytes:
                std::memcpy (reinterpret_cast<char*> (&copy) + field.offset,
                             reinterpret_cast<const char*> (&shared) + field.offset, field.size);
                break;
        }
    }
    return copy;
}

/** Stores the fields a saved state puts back: the playing settings and the effects.
    Streaming, sample width and polyphony settings, the reverb send, the panel
    colour, the clip switch and the reserved bytes stay as the instrument file set
    them, and so does any field saved as a non-finite number. */
inline void storeRestoredFields (MInstrumentParams& shared, const MInstrumentParams& saved) noexcept
{
    using P = MInstrumentParams;
    detail::storeFields (shared, saved, &P::interpolation, &P::velocityCurve, &P::voiceMode, &P::glideTimeMs, &P::gainDb,
                         &P::pan, &P::lfoShape, &P::lfoTarget, &P::lfoDepthSource, &P::lfoRateHz, &P::lfoDepth,
                         &P::velocityFloorDb, &P::velocityTopTrimDb, &P::filterType, &P::filterCutoff,
                         &P::distortionOn, &P::distortionDrive, &P::distortionGain, &P::distortionMix,
                         &P::fixedVelocity, &P::convolutionOn, &P::delaySyncRight, &P::delayOn, &P::delayTimeSec,
                         &P::delaySyncLeft, &P::delayFeedback, &P::delayMix, &P::chorusOn, &P::chorusFrequency,
                         &P::chorusMod, &P::chorusMix, &P::reverbOn, &P::reverbSize, &P::reverbDamping,
                         &P::reverbWidth, &P::reverbMix);
}
/** A saved group record to store whole, with any field saved as a non-finite number
    taking the group's current value instead. */
inline MGroupParams finiteRecord (const MGroupParams& shared, MGroupParams saved) noexcept
{
    for (const auto& field : MParameterFields::group)
    {
        if (field.type != MFieldType::f32)
            continue;
        float value;
        std::memcpy (&value, reinterpret_cast<const char*> (&saved) + field.offset, sizeof (value));
        if (! std::isfinite (value))
            detail::loadField<float> (&saved, &shared, field.offset);
    }
    return saved;
}
} // namespace CParameterBlockAccess
