// Runs the qse-tool binary as a user would and plays what it made through the
// engine: a note on a loaded instrument file, rendered offline.
#pragma once

#include <string>
#include <vector>

namespace qsptest
{
struct ToolRun
{
    int exitCode = -1;
    std::string output; // standard output and error together
};

/** Runs qse-tool with the arguments; a run that takes over two minutes is killed and fails. */
ToolRun runTool (const std::vector<std::string>& arguments);

/** The left and right output of one note held for holdFrames and then released,
    rendered for frames in all, at 44,100 Hz; empty when the file does not load. */
struct NoteRender
{
    std::vector<float> left, right;
    bool loaded = false;
};
NoteRender renderNote (const std::string& instrumentPath, int note, int velocity, int frames, int holdFrames,
                       int noteOnFrame = 0);

/** Loads the instrument once and plays each key in turn for frames at the velocity,
    silencing the voices between keys; the peak of each key's output, or nothing
    when the file does not load. */
std::vector<float> peaksOfKeys (const std::string& instrumentPath, const std::vector<int>& keys, int velocity, int frames);

/** The highest absolute value of the samples. */
float peakOf (const std::vector<float>& samples, std::size_t from = 0);
} // namespace qsptest
