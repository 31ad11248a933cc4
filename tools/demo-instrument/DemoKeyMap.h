// The keys of the main demo instrument, shared by its samples and its player panel.
#pragma once

namespace demo::keys
{
inline constexpr int lowestRoot = 36;  // C2
inline constexpr int highestRoot = 96; // C7
inline constexpr int rootStep = 3;     // a sample every minor third
inline constexpr int lowestKey = 28;   // the outer samples stretch a little beyond their roots
inline constexpr int highestKey = 103;
inline constexpr int softTopVelocity = 84;

// Key switches below the playing range select the articulation.
inline constexpr int sustainSwitch = 24; // C1
inline constexpr int shortSwitch = 26;   // D1
} // namespace demo::keys
