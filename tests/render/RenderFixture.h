// What the render tool tests share: running qsp-render, a sine instrument, a
// one-note MIDI file and reading back the WAV files it writes.
#pragma once

#include "support/QseFixture.h"
#include "support/TempFolder.h"
#include "support/WavFixture.h"
#include "ToolRun.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <string>

namespace qsptest
{
ToolRun runRender (const TempFolder& folder, const std::string& arguments);

/** The samples of a WAV file, or null when it cannot be read. */
std::unique_ptr<juce::AudioBuffer<float>> readWav (const std::string& path, double& sampleRate);

/** A sine instrument (sine.qse, its sample sine.wav): one group of one looped
    sample, routed to the given output bus, at the given instrument gain. */
std::string sineInstrument (const TempFolder& folder, int outputBus = 0, float gainDb = 0.0f);

/** note.mid: one note for a second at 120 BPM. */
std::string oneNoteMidi (const TempFolder& folder, int note = 69);

float peakOf (const juce::AudioBuffer<float>& audio, int channel);
} // namespace qsptest
