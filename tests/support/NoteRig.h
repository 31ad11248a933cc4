// A real instrument built in code for playing tests and benchmarks: memory-mode
// voices, groups set up by the caller, samples opened from WAV files made here.
#pragma once

#include "engine/MInstrument.h"
#include "engine/MSample.h"
#include "support/TempFolder.h"

#include <functional>
#include <memory>
#include <vector>

namespace qsptest
{
/** A test sample: a constant level (or a rising ramp of 1/32768 per frame, so the
    output shows the playback position) over its key and velocity ranges. */
struct TestSample
{
    int lowKey = 0, highKey = 127;
    int lowVelocity = 0, highVelocity = 127;
    int rootKey = 60;
    int frames = 44100;
    float level = 0.5f;
    bool ramp = false;
    int loopMode = 0;        // 0 none, 1 one-shot, 2 loop over the whole sample
    int chokeGroup = 0;
    float attackMs = 0.0f;   // 0: full level from the first frame
    float releaseMs = 100.0f;
};

class NoteRig
{
public:
    /** An instrument without groups and with the given number of memory voices, or
        of streaming voices with small buffers. */
    explicit NoteRig (int polyphony = 8, bool streaming = false);

    MInstrument& instrument() { return *engine; }

    /** Appends a group; setup adjusts its block before it is used. */
    MGroup& addGroup (const std::function<void (MGroupParams&)>& setup = {});
    /** Opens a WAV file made from the settings through MSample::open and adds it. */
    MSample& addSample (MGroup& group, const TestSample& settings = {});

    void noteOn (int note, int velocity = 127, int offset = 0, int channel = 0) { engine->addEvent (0x90, channel, note, velocity, offset); }
    void noteOff (int note, int offset = 0, int channel = 0) { engine->addEvent (0x80, channel, note, 0, offset); }
    void controller (int number, int value, int offset = 0, int channel = 0) { engine->addEvent (0xB0, channel, number, value, offset); }

    /** Renders one stereo block; returns its left channel. */
    std::vector<float> render (int frames);

    /** The voices that are sounding, in voice table order. */
    std::vector<MVoice*> activeVoices() const;
    /** The samples of the active, non-releasing voices whose start time is not
        before sinceMs, in voice table order. */
    std::vector<const MSample*> startedSince (double sinceMs) const;
    /** Sends a note-on at offset 0, renders a short block and returns the samples it started. */
    std::vector<const MSample*> play (int note, int velocity = 127, int channel = 0);
    /** Kills every voice and renders until they are all free. */
    void silence();

private:
    TempFolder folder;
    std::unique_ptr<MInstrument> engine;
    int files = 0;
};
} // namespace qsptest
