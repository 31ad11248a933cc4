/*
 * Builds the plans for two demo instruments, an electric piano and a music box, as plain data:
 * which samples exist, which keys and velocities they cover, and a deferred function that
 * synthesises each sound. Building a plan makes no audio and writes no file. The sample writer
 * then calls make once per distinct WAV path, passes the sound to completeSampleParams for the
 * frame and loop fields, and turns the plan into a JSON tree with descriptionOf. That order
 * matters, because descriptionOf puts out whatever the parameter objects hold at that moment.
 */
#include "DemoInstruments.h"

#include "DemoKeyMap.h"
#include "engine/MParameterBlocks.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace demo
{
namespace
{
using Fields = std::initializer_list<std::pair<const char*, juce::var>>;

// The list only lives as long as the calling expression, so its values are copied into a
// reference-counted object. Where a caller wraps the result's .get() in a juce::var, the var takes
// its own reference before the temporary Ptr goes, which keeps the nested object alive. A name
// given twice keeps its last value.
juce::DynamicObject::Ptr object (Fields fields)
{
    juce::DynamicObject::Ptr result (new juce::DynamicObject());
    for (const auto& [name, value] : fields)
        result->setProperty (name, value);
    return result;
}

// Maps the root range linearly to 0..1: key 36 gives 0, 66 gives 0.5 and 96 gives 1. The cast to
// double keeps the division from truncating, and the clamp holds keys outside the roots at the
// ends.
double registerOf (int key)
{
    return std::clamp ((key - keys::lowestRoot) / (double) (keys::highestRoot - keys::lowestRoot), 0.0, 1.0);
}

/** Low notes a little left, high notes a little right, as an electric piano's stereo spread. */
double panOf (int key)
{
    // Gives whole hundredths from -0.25 to 0.25. Key 91 has register 0.917, so 0.417 * 50 = 20.8
    // rounds to 21 and the pan is 0.21; key 66 sits at 0.
    return std::round ((registerOf (key) - 0.5) * 50.0) / 100.0;
}

// Round robins are tuned a few cents apart, so repeated notes never sound identical.
constexpr double variantCents[] = { -2.5, 2.5 };

// Lays out 21 roots, two velocity layers and two variants, 84 samples in all. Both variants of a
// layer cover the same keys and velocities, which gives the round robin a pair to choose from.
// File names must stay unique per root, layer and variant, as in sustain-036-soft-1.wav, because
// the writer renders one sound per path.
GroupPlan sustainGroup (const juce::File& folder)
{
    GroupPlan group { "Keys Sustain",
                      object ({ { "activation", storedNumber (MGroupActivation::note) }, { "switchNote", keys::sustainSwitch },
                                { "selection", storedNumber (MSampleSelection::roundRobin) }, { "active", 1 } }),
                      {} };
    for (int root = keys::lowestRoot; root <= keys::highestRoot; root += keys::rootStep)
        for (const bool hard : { false, true })
            for (int variant = 0; variant < 2; ++variant)
            {
                const double reg = registerOf (root);
                // Captured by value below, since make runs after this loop has ended, and on a
                // worker thread.
                const KeysNote note { root, hard, variant };
                // One key either side of the root tiles the keyboard only because rootStep is 3:
                // root 39 takes 38 to 40, root 42 takes 41 to 43. The outer roots stretch instead,
                // 36 down to 28 and 96 up to 103. Velocity splits into 0 to 84 and 85 to 127.
                // Decay halves every 30 semitones, 5200 ms at key 36, 2600 at 66 and 1300 at 96,
                // while release falls evenly from 420 to 180 ms.
                group.samples.push_back (
                    { folder.getChildFile (juce::String::formatted ("sustain-%03d-%s-%d.wav", root, hard ? "hard" : "soft", variant + 1)), root,
                      [note] { return keysSustain (note); },
                      object ({ { "rootKey", root },
                                { "lowKey", root == keys::lowestRoot ? keys::lowestKey : root - 1 },
                                { "highKey", root == keys::highestRoot ? keys::highestKey : root + 1 },
                                { "lowVelocity", hard ? keys::softTopVelocity + 1 : 0 },
                                { "highVelocity", hard ? 127 : keys::softTopVelocity },
                                { "attackMs", hard ? 1.0 : 2.5 },
                                { "decayMs", std::round (5200.0 * std::pow (2.0, -(root - keys::lowestRoot) / 30.0)) },
                                { "sustainDb", std::round (-20.0 - 6.0 * reg) },
                                { "releaseMs", std::round (420.0 - 240.0 * reg) },
                                { "fineTuneCents", variantCents[variant] },
                                { "pan", panOf (root) },
                                { "loopCrossfade", 1 } }) });
            }
    return group;
}

// Uses the sustain group's roots and key ranges but a single layer: hard is fixed at false and no
// velocity limits are set, which leaves 42 samples. It is marked inactive where the sustain group
// is marked active, so the plan has just one key-switched articulation on.
GroupPlan shortGroup (const juce::File& folder)
{
    GroupPlan group { "Keys Short",
                      object ({ { "activation", storedNumber (MGroupActivation::note) }, { "switchNote", keys::shortSwitch },
                                { "selection", storedNumber (MSampleSelection::roundRobin) }, { "active", 0 } }),
                      {} };
    for (int root = keys::lowestRoot; root <= keys::highestRoot; root += keys::rootStep)
        for (int variant = 0; variant < 2; ++variant)
        {
            const KeysNote note { root, false, variant };
            // The 0, 0 loop makes completeSampleParams pick loop mode none.
            group.samples.push_back ({ folder.getChildFile (juce::String::formatted ("short-%03d-%d.wav", root, variant + 1)), root,
                                       [note] { return LoopedAudio { keysShort (note), 0, 0 }; },
                                       object ({ { "rootKey", root },
                                                 { "lowKey", root == keys::lowestRoot ? keys::lowestKey : root - 1 },
                                                 { "highKey", root == keys::highestRoot ? keys::highestKey : root + 1 },
                                                 { "attackMs", 0.5 },
                                                 { "releaseMs", 120.0 },
                                                 { "fineTuneCents", variantCents[variant] },
                                                 { "pan", panOf (root) } }) });
        }
    return group;
}

// Two variants in each of four wide ranges, so eight noises serve the keys from 28 to 103. The
// group has no switch note, so it belongs to neither articulation.
GroupPlan keyOffGroup (const juce::File& folder)
{
    // Sounds on note-off; fainter the longer the key was held.
    GroupPlan group { "Key Off Noise",
                      object ({ { "activation", storedNumber (MGroupActivation::always) }, { "releaseTrigger", 1 }, { "releaseTriggerDecayMs", 4000.0 },
                                { "selection", storedNumber (MSampleSelection::randomRobin) },
                                { "gainDb", -14.0 }, { "active", 1 } }),
                      {} };
    struct Range { int low, high; };
    // The ranges must meet without gap or overlap. The outer limits follow the key map, but the
    // inner ones are plain numbers to keep in step by hand.
    for (const auto range : { Range { keys::lowestKey, 47 }, Range { 48, 63 }, Range { 64, 79 }, Range { 80, keys::highestKey } })
        for (int variant = 0; variant < 2; ++variant)
        {
            // Integer division rounds down: 28 and 47 give 37, 80 and 103 give 91. The whole range
            // shares this key's sound and pan.
            const int centre = (range.low + range.high) / 2;
            group.samples.push_back ({ folder.getChildFile (juce::String::formatted ("keyoff-%03d-%03d-%d.wav", range.low, range.high, variant + 1)),
                                       centre, [centre, variant] { return LoopedAudio { keyOffNoise (centre, variant), 0, 0 }; },
                                       object ({ { "rootKey", centre },
                                                 { "lowKey", range.low },
                                                 { "highKey", range.high },
                                                 { "fixedPitch", 1 },
                                                 { "releaseMs", 40.0 },
                                                 { "pan", panOf (centre) } }) });
        }
    return group;
}
} // namespace

InstrumentPlan electricPiano (const juce::File& sampleFolder, const juce::File& workFolder)
{
    InstrumentPlan plan;
    plan.description = workFolder.getChildFile ("DemoElectricPiano.json");
    // The comment text repeats the roots, layers and switch notes in words, so a change to the key
    // map or to the groups has to be carried into it by hand.
    plan.root = object ({
        { "name", "Demo Electric Piano" },
        { "vendor", "Brantwell" },
        { "comment", "Synthesised at build time by tools/demo-instrument: a sample every minor third from C2 to C7, "
                     "two velocity layers with two round robins each, streamed with crossfaded loops, key-off noise "
                     "on release, and key switches on MIDI notes 24 (sustained) and 26 (short)." },
        { "image", "background.png" },
        { "layout", "layout.xml" },
        { "parameters", juce::var (object ({
              { "polyphonySetting", 64 },
              { "diskStreamingSetting", 1 },
              { "sixteenBitSetting", 1 },
              { "streamBufferFramesSetting", 16384 },
              { "gainDb", -8.0 },
              { "velocityFloorDb", -30 },
              { "lfoShape", 1 },
              { "lfoRateHz", 5.0 },
              { "panelColour", "0xFF2A2420" },
              { "filterType", 1 },
              { "filterCutoff", 0.7 },
              { "distortionDrive", 0.3 },
              { "distortionGain", 0.7 },
              { "distortionMix", 0.35 },
              { "delayTimeSec", 0.36 },
              { "delayFeedback", 0.28 },
              { "delayMix", 0.18 },
              { "chorusOn", 1 },
              { "chorusFrequency", 0.4 },
              { "chorusMod", 0.3 },
              { "chorusMix", 0.25 },
              { "reverbOn", 1 },
              { "reverbSize", 0.62 },
              { "reverbDamping", 0.55 },
              { "reverbWidth", 0.9 },
              { "reverbMix", 0.2 },
          }).get()) },
    });
    plan.groups = { sustainGroup (sampleFolder), shortGroup (sampleFolder), keyOffGroup (sampleFolder) };
    return plan;
}

// Plans seven WAV files used by two groups, 14 samples in all. Both groups name a tooth by the
// same path, so the writer synthesises it once and completes both samples from that one sound.
InstrumentPlan musicBox (const juce::File& workFolder)
{
    InstrumentPlan plan;
    plan.description = workFolder.getChildFile ("DemoMusicBox.json");
    plan.root = object ({
        { "embedded", true },
        { "name", "Demo Music Box" },
        { "vendor", "Brantwell" },
        { "comment", "Synthesised at build time by tools/demo-instrument; the sample data is inside this file, and the "
                     "octave shimmer group shares the records of the main group." },
        { "parameters", juce::var (object ({
              { "polyphonySetting", 32 },
              { "diskStreamingSetting", 0 },
              { "sixteenBitSetting", 1 },
              { "velocityFloorDb", -30 },
              { "panelColour", "0xFF1E3A4A" },
              { "reverbOn", 1 },
              { "reverbSize", 0.7 },
              { "reverbDamping", 0.4 },
              { "reverbWidth", 1.0 },
              { "reverbMix", 0.3 },
          }).get()) },
    });

    const auto folder = workFolder.getChildFile ("musicbox");
    GroupPlan box { "Music Box", object ({ { "selection", storedNumber (MSampleSelection::stack) }, { "active", 1 } }), {} };
    GroupPlan shimmer { "Shimmer", object ({ { "selection", storedNumber (MSampleSelection::stack) }, { "transpose", 12.0 }, { "gainDb", -15.0 }, { "active", 1 } }), {} };
    // Roots lie seven semitones apart, so three keys either side tile exactly: 48 ends at 51 and
    // 55 starts at 52. A different spacing needs different offsets below.
    const int roots[] = { 48, 55, 62, 69, 76, 83, 90 };
    for (size_t i = 0; i < std::size (roots); ++i)
    {
        const int root = roots[i];
        // The end roots reach further: 48 covers 36 to 51, and 90 covers 87 to 96.
        const int low = i == 0 ? 36 : root - 3;
        const int high = i + 1 == std::size (roots) ? 96 : root + 3;
        const auto wav = folder.getChildFile (juce::String::formatted ("tooth-%03d.wav", root));
        auto make = [root] { return LoopedAudio { musicBoxTooth (root), 0, 0 }; };
        // Returns a fresh object on each call, because one shared object would force the same pan
        // on both groups. It may capture by reference as it is only called within this pass,
        // unlike make, which outlives it.
        auto params = [&] (double pan)
        {
            return object ({ { "rootKey", root }, { "lowKey", low }, { "highKey", high }, { "releaseMs", 900.0 }, { "pan", pan } });
        };
        box.samples.push_back ({ wav, root, make, params (-0.1) });
        shimmer.samples.push_back ({ wav, root, make, params (0.3) });
    }
    plan.groups = { box, shimmer };
    return plan;
}

// Changes the sample's object in place, and has to run for each sample before descriptionOf.
// Without a loop, the loop fields span the whole sample.
void completeSampleParams (juce::DynamicObject& params, const LoopedAudio& sound)
{
    // Index of the last frame: 48000 frames give 47999. The floor of 1 keeps the end above
    // startFrame even for an empty or one-frame sound.
    const int endFrame = std::max (1, sound.audio.frames() - 1);
    const bool looped = sound.loopEnd > sound.loopStart;
    params.setProperty ("startFrame", 0);
    params.setProperty ("endFrame", endFrame);
    params.setProperty ("loopMode", storedNumber (looped ? MLoopMode::loop : MLoopMode::none));
    params.setProperty ("loopStart", looped ? sound.loopStart : 0);
    params.setProperty ("loopEnd", looped ? sound.loopEnd : endFrame);
}

// Parameter objects enter the tree by reference, not as copies, so a later change to one would
// show in the tree too.
juce::var descriptionOf (const InstrumentPlan& plan)
{
    const auto folder = plan.description.getParentDirectory();
    juce::Array<juce::var> groups;
    for (const auto& group : plan.groups)
    {
        juce::Array<juce::var> samples;
        for (const auto& sample : group.samples)
            samples.add (juce::var (object ({ { "file", sample.wav.getRelativePathFrom (folder) },
                                              { "parameters", juce::var (sample.params.get()) } }).get()));
        groups.add (juce::var (object ({ { "name", group.name },
                                         { "parameters", juce::var (group.params.get()) },
                                         { "samples", samples } }).get()));
    }

    // The plan is const, yet its root pointer would still let the object be written to. Adding the
    // groups to a clone leaves the plan's root as it was, so a second call starts from the same
    // state.
    const auto root = plan.root->clone();
    root->setProperty ("groups", groups);
    return juce::var (root.get());
}
} // namespace demo
