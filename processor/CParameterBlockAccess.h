// Field-by-field copies of the engine's parameter blocks for the threads that
// share them with the audio thread: every field is one relaxed, untorn access, so
// a block can be read for the state while host parameters store into it, and
// restored while audio runs.
#pragma once

#include "engine/MParameterBlocks.h"
#include "engine/MRelaxed.h"

#include <cstddef>

namespace CParameterBlockAccess
{
namespace detail
{
template <typename T>
void copyField (T& destination, const T& source) noexcept
{
    qsp::relaxedStore (destination, qsp::relaxedLoad (source));
}

template <typename T, size_t n>
void copyField (T (&destination)[n], const T (&source)[n]) noexcept
{
    for (size_t i = 0; i < n; ++i)
        copyField (destination[i], source[i]);
}

template <typename Block, typename... Members>
void copyFields (Block& destination, const Block& source, Members... members) noexcept
{
    (copyField (destination.*members, source.*members), ...);
}

template <typename Block>
void copyAll (Block& destination, const Block& source) noexcept;

template <>
inline void copyAll (MInstrumentParams& d, const MInstrumentParams& s) noexcept
{
    using P = MInstrumentParams;
    copyFields (d, s, &P::streamBufferFrames, &P::streamBufferFramesSetting, &P::sixteenBit, &P::sixteenBitSetting,
                &P::diskStreaming, &P::diskStreamingSetting, &P::polyphony, &P::polyphonySetting, &P::interpolation,
                &P::velocityCurve, &P::voiceMode, &P::glideTimeMs, &P::gainDb, &P::pan, &P::lfoShape, &P::lfoTarget,
                &P::lfoDepthSource, &P::lfoRateHz, &P::lfoDepth, &P::reverbSend, &P::velocityFloorDb,
                &P::velocityTopTrimDb, &P::unused88, &P::filterType, &P::filterCutoff, &P::panelColour, &P::clipOutput,
                &P::distortionOn, &P::distortionDrive, &P::distortionGain, &P::distortionMix, &P::fixedVelocity,
                &P::convolutionOn, &P::delaySyncRight, &P::delayOn, &P::delayTimeSec, &P::delaySyncLeft,
                &P::delayFeedback, &P::delayMix, &P::chorusOn, &P::chorusFrequency, &P::chorusMod, &P::chorusMix,
                &P::reverbOn, &P::reverbSize, &P::reverbDamping, &P::reverbWidth, &P::reverbMix, &P::reserved);
}

template <>
inline void copyAll (MGroupParams& d, const MGroupParams& s) noexcept
{
    using G = MGroupParams;
    copyFields (d, s, &G::activation, &G::midiChannel, &G::switchNote, &G::switchController, &G::switchLow,
                &G::switchHigh, &G::switchProgram, &G::selection, &G::attackScale, &G::decayScale, &G::sustainScale,
                &G::releaseScale, &G::lowKey, &G::highKey, &G::highVelocity, &G::lowVelocity, &G::releaseTrigger,
                &G::releaseTriggerDecayMs, &G::gainDb, &G::muted, &G::outputBus, &G::pan, &G::active, &G::transpose,
                &G::reserved);
}
} // namespace detail

/** A copy of a block that other threads may be storing into. */
template <typename Block>
Block snapshot (const Block& shared) noexcept
{
    Block copy {};
    detail::copyAll (copy, shared);
    return copy;
}

/** Stores every field of source into a block the audio thread reads. */
template <typename Block>
void storeAll (Block& shared, const Block& source) noexcept
{
    detail::copyAll (shared, source);
}

/** Stores the fields a saved state puts back: the playing settings and the effects.
    Streaming, sample width and polyphony settings, the reverb send, the panel
    colour, the clip switch and the reserved bytes stay as the instrument file set them. */
inline void storeRestoredFields (MInstrumentParams& shared, const MInstrumentParams& saved) noexcept
{
    using P = MInstrumentParams;
    detail::copyFields (shared, saved, &P::interpolation, &P::velocityCurve, &P::voiceMode, &P::glideTimeMs, &P::gainDb,
                        &P::pan, &P::lfoShape, &P::lfoTarget, &P::lfoDepthSource, &P::lfoRateHz, &P::lfoDepth,
                        &P::velocityFloorDb, &P::velocityTopTrimDb, &P::filterType, &P::filterCutoff,
                        &P::distortionOn, &P::distortionDrive, &P::distortionGain, &P::distortionMix,
                        &P::fixedVelocity, &P::convolutionOn, &P::delaySyncRight, &P::delayOn, &P::delayTimeSec,
                        &P::delaySyncLeft, &P::delayFeedback, &P::delayMix, &P::chorusOn, &P::chorusFrequency,
                        &P::chorusMod, &P::chorusMix, &P::reverbOn, &P::reverbSize, &P::reverbDamping,
                        &P::reverbWidth, &P::reverbMix);
}
} // namespace CParameterBlockAccess
