// The sounds of the demo instruments, synthesised here so that the project ships
// no recorded audio: an electric piano (sustained and short articulations and its
// key-off noise) and a music box. The piano's notes come at balanced loudness, not
// under full scale: the generator scales an instrument's samples together.
#pragma once

#include <cstdint>
#include <vector>

namespace demo
{
inline constexpr double sampleRate = 44100.0;

/** Frames the player crossfades before a loop end when a sample's `loopCrossfade` is 1. */
inline constexpr int loopCrossfadeFrames = 4800;

struct Audio
{
    std::vector<float> left;
    std::vector<float> right; // empty for a mono sound

    int frames() const { return (int) left.size(); }
    int channels() const { return right.empty() ? 1 : 2; }
};

/** A sustained sample and its loop: the audio repeats exactly from loopStart with a
    period of loopEnd - loopStart frames (loopEnd is the frame playback wraps at), and
    it is already periodic for the crossfade length before loopStart. */
struct LoopedAudio
{
    Audio audio;
    int loopStart = 0;
    int loopEnd = 0;
};

struct KeysNote
{
    int rootKey = 60;
    bool hard = false; // the upper velocity layer: brighter, with more bark and a harder hammer
    int variant = 0;   // round-robin variant: its own phases, hammer noise and partial balance
};

double frequencyOf (double midiNote);

LoopedAudio keysSustain (const KeysNote& note);
Audio keysShort (const KeysNote& note);
/** The felt and mechanism noise of a released key, voiced for keys around centreKey. */
Audio keyOffNoise (int centreKey, int variant);
/** One mono comb tooth of a music box. */
Audio musicBoxTooth (int rootKey);
} // namespace demo
