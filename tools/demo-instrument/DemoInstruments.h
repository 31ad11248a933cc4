// What the two demo instruments hold: their groups, samples and settings, as the
// JSON descriptions that "qse-tool create" reads, and the sounds behind each sample.
#pragma once

#include "DemoSynth.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace demo
{
struct SamplePlan
{
    juce::File wav;
    int rootKey = 60;
    std::function<LoopedAudio()> make; // unlooped sounds leave the loop at 0, 0
    juce::DynamicObject::Ptr params;   // the sample's fields apart from its frames and loop
};

struct GroupPlan
{
    juce::String name;
    juce::DynamicObject::Ptr params;
    std::vector<SamplePlan> samples;
};

struct InstrumentPlan
{
    juce::File description;            // the JSON file to write
    juce::DynamicObject::Ptr root;     // everything but the groups
    std::vector<GroupPlan> groups;
};

/** The main demo, an electric piano whose WAV files go into sampleFolder (beside the
    instrument file, which names them relative to itself); its description, layout
    and background are in workFolder. */
InstrumentPlan electricPiano (const juce::File& sampleFolder, const juce::File& workFolder);

/** The small demo with its sample data inside the instrument file: a music box. */
InstrumentPlan musicBox (const juce::File& workFolder);

/** The sample's block fields once its sound is known: frames, loop and loop mode. */
void completeSampleParams (juce::DynamicObject& params, const LoopedAudio& sound);

/** The description as "qse-tool create" reads it; sample files relative to its folder. */
juce::var descriptionOf (const InstrumentPlan& plan);
} // namespace demo
