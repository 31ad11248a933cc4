// The shared conversion tables and velocity curves.
#pragma once

namespace MConversions
{
/** Fills the shared tables; safe to call from any thread, does the work once. */
void buildTables();

/** Semitones to a pitch ratio: one table entry per cent within +-24 semitones
    (truncated toward zero), the direct formula outside. */
float semitonesToRatio (float semitones);

/** Decibels to a gain: one table entry per hundredth of a dB within -60..0 dB,
    the direct formula outside. */
float decibelsToGain (float decibels);

/** The most gain one stage applies (a sample's and its group's gain together, the
    velocity scaling, the instrument's gain): beyond every setting the player offers,
    low enough that no stored setting overflows the output. */
constexpr float maxGainDb = 24.0f;

/** The 128 values of a velocity curve: 0 Normal, 2 Strong, 1 Weak or anything else. */
const float* velocityCurve (int curve);

constexpr int pitchTableSize = 4801;
constexpr int gainTableSize = 6001;
float pitchTableEntry (int index);
float gainTableEntry (int index);
} // namespace MConversions
