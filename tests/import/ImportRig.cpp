/*
 * Runs a command-line tool in a child process and plays instrument files offline through the
 * engine. Both render paths set the sample rate, load the file, make streamed voices wait for
 * their data and render one discarded block before the first note event. From then on sound is
 * made in 64-frame stereo blocks, with each event queued just before the block it falls in.
 */
#include "ImportRig.h"

#include "engine/MInstrument.h"
#include "engine/MInstrumentTestAccess.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace qsptest
{
ToolRun runTool (const std::vector<std::string>& arguments)
{
    juce::StringArray command { QSE_TOOL_PATH };
    for (const auto& argument : arguments)
        command.add (juce::String::fromUTF8 (argument.c_str()));

    // The exit code stays -1 on both early returns; a failed start also leaves the output empty.
    ToolRun run;
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    // Drained before waiting for the exit, since a child that fills the pipe would block on its
    // next write.
    run.output = process.readAllProcessOutput().toStdString();
    if (! process.waitForProcessToFinish (120'000))
    {
        process.kill();
        run.output += "\n(killed after two minutes)";
        return run;
    }
    run.exitCode = (int) process.getExitCode();
    return run;
}

NoteRender renderNote (const std::string& instrumentPath, int note, int velocity, int frames, int holdFrames, int noteOnFrame)
{
    NoteRender result;
    MInstrument instrument;
    instrument.setSampleRate (44100.0f);
    if (! instrument.load (instrumentPath))
        return result;
    result.loaded = true;
    testAccess (instrument).waitForRefills() = true; // offline: streamed voices wait for their data

    constexpr int block = 64;
    std::vector<float> left (block), right (block);
    float* channels[2] = { left.data(), right.data() };
    // Loading queues controller resets: one block lets them pass before the note.
    instrument.render (channels, 2, block);
    for (int done = 0; done < frames; done += block)
    {
        // The half-open range puts the event in exactly one block: noteOnFrame 100 falls in the
        // block starting at 64, at offset 36.
        if (done <= noteOnFrame && noteOnFrame < done + block)
            instrument.addEvent (0x90, 0, note, velocity, noteOnFrame - done);
        // A release at or past the end of the last block is never queued, so the note then stays
        // held throughout.
        if (done <= noteOnFrame + holdFrames && noteOnFrame + holdFrames < done + block)
            instrument.addEvent (0x80, 0, note, 0, noteOnFrame + holdFrames - done);
        instrument.render (channels, 2, block);
        result.left.insert (result.left.end(), left.begin(), left.end());
        result.right.insert (result.right.end(), right.begin(), right.end());
    }
    // Whole blocks can overshoot: 100 frames are rendered as 128 and cut back here.
    result.left.resize ((std::size_t) frames);
    result.right.resize ((std::size_t) frames);
    return result;
}

std::vector<float> peaksOfKeys (const std::string& instrumentPath, const std::vector<int>& keys, int velocity, int frames)
{
    MInstrument instrument;
    instrument.setSampleRate (44100.0f);
    if (! instrument.load (instrumentPath))
        return {};
    testAccess (instrument).waitForRefills() = true;

    constexpr int block = 64;
    constexpr int settleFrames = 8192; // releases run out between keys
    std::vector<float> left (block), right (block);
    float* channels[2] = { left.data(), right.data() };
    // Renders count frames, rounded up to whole blocks, and returns the peak over both channels.
    const auto run = [&] (int count)
    {
        float peak = 0.0f;
        for (int done = 0; done < count; done += block)
        {
            instrument.render (channels, 2, block);
            peak = std::max ({ peak, peakOf (left), peakOf (right) });
        }
        return peak;
    };
    run (block);
    std::vector<float> peaks;
    for (const int key : keys)
    {
        instrument.addEvent (0x90, 0, key, velocity, 0);
        peaks.push_back (run (frames));
        instrument.addEvent (0xB0, 0, 120, 0, 0); // all sound off
        // This peak is dropped, so a fading tail is not measured as part of the next key.
        run (settleFrames);
    }
    return peaks;
}

// Gives 0 when there are no samples at or after from.
float peakOf (const std::vector<float>& samples, std::size_t from)
{
    float peak = 0.0f;
    for (std::size_t i = from; i < samples.size(); ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}
} // namespace qsptest
