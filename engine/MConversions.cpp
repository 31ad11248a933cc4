/*
 * Replaces costly power and root calls with tables for the usual pitch, gain and velocity ranges.
 * buildTables must have returned before any lookup, since the tables hold zeros until then;
 * afterwards they are only read, so lookups need no lock.
 */
#include "engine/MConversions.h"

#include <cmath>
#include <mutex>

namespace MConversions
{
namespace
{
float pitchRatioTable[pitchTableSize];
float gainTable[gainTableSize];
float curveNormal[128];
float curveWeak[128];
float curveStrong[128];
std::once_flag tablesBuilt;

constexpr int normalCurvePoints[128] = {
    3, 7, 14, 20, 27, 33, 39, 45, 51, 56, 61, 67, 72, 77, 81, 86, 91, 95, 100, 104, 108, 112, 116, 120, 124, 127,
    131, 134, 138, 141, 145, 148, 151, 154, 157, 160, 163, 166, 169, 171, 174, 177, 179, 182, 184, 187, 189, 192,
    194, 196, 198, 201, 203, 205, 207, 209, 211, 213, 215, 217, 219, 221, 222, 224, 226, 228, 230, 231, 233, 235,
    236, 238, 239, 241, 242, 244, 245, 247, 248, 250, 251, 252, 254, 255, 256, 258, 259, 260, 262, 263, 264, 265,
    266, 268, 269, 270, 271, 272, 273, 274, 275, 276, 277, 279, 280, 281, 282, 283, 284, 285, 285, 286, 287, 288,
    289, 290, 291, 292, 293, 294, 294, 295, 296, 297, 298, 299, 299, 300
};

void fillTables()
{
    for (int i = 0; i < pitchTableSize; ++i)
        pitchRatioTable[i] = (float) std::pow (2.0, (i - 2400) / 1200.0);

    for (int j = 0; j < gainTableSize; ++j)
        gainTable[j] = (float) std::pow (10.0, (j - 6000) / 2000.0);

    for (int v = 0; v < 128; ++v)
    {
        curveStrong[v] = (float) v / 127.0f;
        const float x = (float) (v + 1) / 128.0f;
        // A quarter circle, rising slowly at first and reaching 1 at velocity 127. Velocity 0 is
        // set apart because the formula would give slightly more than 0.
        curveWeak[v] = v == 0 ? 0.0f : 1.0f - std::sqrt (1.0f - x * x);
        curveNormal[v] = (float) normalCurvePoints[v] / 300.0f;
    }
}
} // namespace

void buildTables()
{
    // Callers that arrive during the first build wait until it is done.
    std::call_once (tablesBuilt, fillTables);
}

float semitonesToRatio (float semitones)
{
    if (semitones >= -24.0f && semitones <= 24.0f)
        return pitchRatioTable[2400 + (int) (100.0f * semitones)];
    return std::pow (2.0f, semitones / 12.0f);
}

float decibelsToGain (float decibels)
{
    // Gains above 0 dB or below -60 dB, and NaN, take the direct formula.
    if (decibels >= -60.0f && decibels <= 0.0f)
        return gainTable[6000 + (int) (100.0f * decibels)];
    return std::pow (10.0f, decibels / 20.0f);
}

// The result points to 128 entries, indexed by velocity 0 to 127.
const float* velocityCurve (int curve)
{
    switch (curve)
    {
        case 0: return curveNormal;
        case 2: return curveStrong;
        default: return curveWeak;
    }
}

// The index is used unchecked and must lie within the table.
float pitchTableEntry (int index) { return pitchRatioTable[index]; }
float gainTableEntry (int index) { return gainTable[index]; }
} // namespace MConversions
