#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A short built-in phrase (about twelve seconds, timestamps in seconds): chords
    and a melody over four octaves, at several velocities, with the sustain pedal. */
juce::MidiMessageSequence demoPhrase();
