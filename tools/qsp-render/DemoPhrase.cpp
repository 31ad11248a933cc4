#include "DemoPhrase.h"

juce::MidiMessageSequence demoPhrase()
{
    juce::MidiMessageSequence phrase;
    const auto note = [&phrase] (double start, double length, int key, int velocity)
    {
        phrase.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity), start);
        phrase.addEvent (juce::MidiMessage::noteOff (1, key), start + length);
    };
    const auto pedal = [&phrase] (double time, bool down)
    {
        phrase.addEvent (juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0), time);
    };

    // Four bars of chords at 90 BPM (a bar is 2.667 s): C, A minor, F, G.
    const double bar = 4.0 * 60.0 / 90.0;
    const int chords[4][4] = { { 48, 55, 60, 64 }, { 45, 52, 57, 60 }, { 41, 48, 53, 57 }, { 43, 50, 55, 59 } };
    for (int b = 0; b < 4; ++b)
    {
        const double start = b * bar;
        pedal (start + 0.01, true);
        for (int k = 0; k < 4; ++k)
            note (start + 0.015 * k, bar * 0.45, chords[b][k], 60 + 8 * k);
        pedal (start + bar - 0.05, false);
    }

    // A melody over the chords, from the bass register to the top.
    const int melody[] = { 72, 74, 76, 79, 76, 74, 72, 69, 72, 77, 81, 84, 83, 79, 74, 71 };
    for (int i = 0; i < 16; ++i)
        note (i * bar / 4.0 + bar / 8.0, bar / 4.5, melody[i], 70 + (i % 4) * 14);

    // A low note and a high note at the end, held out.
    note (4 * bar, 2.5, 36, 110);
    note (4 * bar + 0.2, 2.3, 84, 50);
    note (4 * bar + 0.4, 2.1, 96, 40);

    phrase.updateMatchedPairs();
    return phrase;
}
