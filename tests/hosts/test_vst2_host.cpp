// The built VST 2.4 module, loaded and driven through our own dlopen host.
#include "HostedLibrary.h"
#include "Vst2Host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace
{
namespace plug = vst2abi::plug;

class Vst2Plugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings never reach the real user's home, and the library is empty: the
        // demo library beside the built module would otherwise load on its own.
        library = std::make_unique<qsptest::HostedLibrary>();
        // Comes after the library, whose settings folder and instrument folder have to be in place
        // when the module starts. A failed ASSERT in SetUp keeps the test body from running, so
        // tests use the host without checking it again.
        host = std::make_unique<Vst2Host> (QSP_VST2_PLUGIN_PATH);
        ASSERT_TRUE (host->isLoaded()) << host->error();
    }

    void TearDown() override
    {
        // The plug-in is closed first, while the library's folders still exist; the other way
        // round it could still be using files that are being removed.
        host.reset();
        library.reset();
    }

    std::unique_ptr<qsptest::HostedLibrary> library;
    std::unique_ptr<Vst2Host> host;
};
} // namespace

TEST_F (Vst2Plugin, ReportsItsIdentity)
{
    const auto* effect = host->get();
    EXPECT_EQ (effect->uniqueID, 0x4E603966);
    EXPECT_EQ (effect->numInputs, 0);
    EXPECT_EQ (effect->numOutputs, 32);
    EXPECT_EQ (host->stringOf (plug::getEffectName), "KELDA-TRACE-V.01");
    EXPECT_EQ (host->stringOf (plug::getProductString), "KELDA-TRACE-V.01");
    EXPECT_EQ (host->stringOf (plug::getVendorString), "Orvane Studio-VST");
    // One byte for each part of the version: 0x02, 0x0A and 0x01 read as 2.10.1.
    EXPECT_EQ (host->dispatch (plug::getVendorVersion), 0x20A01);
    EXPECT_EQ (host->dispatch (plug::getPlugCategory), vst2abi::categorySynth);

    const auto flags = effect->flags;
    EXPECT_TRUE (flags & vst2abi::flags::hasEditor);
    EXPECT_TRUE (flags & vst2abi::flags::canReplacing);
    EXPECT_TRUE (flags & vst2abi::flags::programChunks);
    EXPECT_TRUE (flags & vst2abi::flags::isSynth);
}

TEST_F (Vst2Plugin, NamesItsOutputPinsWithoutOverflowingTheHost)
{
    host->start (48000.0f, 256);
    for (int pin = 0; pin < 32; ++pin)
    {
        // Zeroed for each pin, so a label that is not empty must have been written by this call
        // and cannot be left over from the pin before.
        vst2abi::PinProperties properties {};
        host->dispatch (plug::getOutputProperties, pin, 0, &properties);
        EXPECT_NE (properties.label[0], '\0') << "pin " << pin;
    }
}

TEST_F (Vst2Plugin, ProcessesABlockWithMidiAndGivesFiniteOutput)
{
    host->start (48000.0f, 256);
    // Both events fall inside one 256-sample block: the note starts at sample 10 and is released
    // at sample 200, so the block contains silence, the note and its release.
    host->process ({ Vst2Host::midiEvent (10, 0x90, 60, 100), Vst2Host::midiEvent (200, 0x80, 60, 0) }, 256);
    ASSERT_EQ (host->outputs.size(), 32u);
    for (const auto& channel : host->outputs)
        for (float value : channel)
            ASSERT_TRUE (std::isfinite (value));
}

TEST_F (Vst2Plugin, ChunkRoundTripsThroughAFreshInstance)
{
    host->start (44100.0f, 128);
    const auto chunk = host->getChunk();
    // No instrument loaded: an empty path, the 592-byte block, the group count,
    // the current group and one 580-byte group record.
    ASSERT_EQ (chunk.size(), 1u + 592u + 8u + 580u);
    // The path is stored as text ending in a zero byte, so an empty path is that zero alone.
    EXPECT_EQ (chunk[0], 0);

    // The first instance stays open, so two live side by side in one process. The library is empty
    // for both, so no load can change the state between setChunk and getChunk.
    Vst2Host second (QSP_VST2_PLUGIN_PATH);
    ASSERT_TRUE (second.isLoaded());
    second.start (44100.0f, 128);
    second.setChunk (chunk);
    EXPECT_EQ (second.getChunk(), chunk);
}

namespace
{
// The two bounds are the numbers the plug-in displays at normalised 0 and 1, in the unit named by
// label.
struct ParameterSpec
{
    int index;
    const char* name;
    const char* label;
    float atZero, atOne;
};

/** A plug-in with a library of two instruments: "Alpha" (one group) and "Beta" (two
    groups, together half as loud as Alpha). */
class Vst2Library : public ::testing::Test
{
protected:
    // Stores Alpha's level as the reference the tests express their expectations in. The threshold
    // of 0.3 is met only once Alpha has loaded and a whole note sounded steadily.
    void SetUp() override
    {
        library.addInstrument ("alpha.qse", "Alpha", 0.5f);
        library.addInstrument ("beta.qse", "Beta", 0.125f, 2);
        host = open();
        ASSERT_TRUE (waitForLevel (*host, [] (double l) { return l > 0.3; })) << "Alpha loaded";
        alpha = level (*host);
    }

    // Uses EXPECT because an ASSERT cannot stand in a function that returns a value. The host
    // comes back already started at 44.1 kHz with 512-sample blocks, the size that level renders.
    static std::unique_ptr<Vst2Host> open()
    {
        auto plugin = std::make_unique<Vst2Host> (QSP_VST2_PLUGIN_PATH);
        EXPECT_TRUE (plugin->isLoaded()) << plugin->error();
        plugin->start (44100.0f, 512);
        return plugin;
    }

    /** The level of the main left output while a note sounds; -1 when it changed
        during the note (a load began or ended, silencing some of its blocks). */
    static double level (Vst2Host& plugin)
    {
        // The note-on block is not measured; the next four are, one by one, so that steadyLevel
        // can spot a change among them.
        plugin.process ({ Vst2Host::midiEvent (0, 0x90, 60, 127) }, 512);
        std::vector<double> blocks;
        for (int block = 0; block < 4; ++block)
        {
            plugin.process ({}, 512);
            blocks.push_back (qsptest::rms (plugin.outputs[0].data(), 512));
        }
        plugin.process ({ Vst2Host::midiEvent (0, 0x80, 60, 0) }, 512);
        // About 232 ms of rendering after the note-off, so that the release of this note does not
        // add to the next measurement.
        for (int block = 0; block < 20; ++block)
            plugin.process ({}, 512);
        return qsptest::steadyLevel (blocks);
    }

    /** Plays notes, a bounded while, until the level satisfies the condition (loads
        run on the plug-in's own thread). */
    template <typename Condition>
    static bool waitForLevel (Vst2Host& plugin, Condition condition)
    {
        // Gives up after 500 attempts, at least 5 seconds of pauses. The pause leaves the loading
        // thread time to work between notes.
        for (int attempt = 0; attempt < 500; ++attempt)
        {
            if (condition (level (plugin)))
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return false;
    }

    // Builds a condition for waitForLevel that accepts 2 % either side of the expected level. The
    // number is captured by value, so the condition stays valid after this returns. With an
    // expected 0.2 it accepts levels between 0.196 and 0.204.
    static auto near (double expected)
    {
        return [expected] (double l) { return std::abs (l - expected) < expected * 0.02; };
    }

    // Showing a value means setting it: the plug-in only displays its current value, so the
    // parameter keeps the last one passed here.
    static std::string display (Vst2Host& plugin, int index, float value)
    {
        plugin.get()->setParameter (plugin.get(), index, value);
        return plugin.stringOf (plug::getParamDisplay, index);
    }

    // Declared before the host, so it is destroyed after it and the instrument files outlast the
    // plug-in.
    qsptest::HostedLibrary library;
    std::unique_ptr<Vst2Host> host;
    double alpha = 0.0;
};
} // namespace

TEST_F (Vst2Library, SeesNinetyThreeParametersWithTheirNamesLabelsAndRanges)
{
    ASSERT_EQ (host->get()->numParams, 93);
    // Samples of the numbering: 0 to 22 are global, then each group has seven in a row. Group g
    // starts at 23 + 7 x (g - 1), so the last one, Group 10 Release, is 23 + 63 + 6 = 92.
    const ParameterSpec expectedParameters[] = {
        { 0, "Gain", "dB", -60.0f, 6.0f },
        { 2, "Glide Time", "s", 0.0f, 1.0f },
        { 3, "Filter Cutoff Frequency", "", 0.0f, 1.0f },
        { 4, "LFO Rate", "hz", 0.001f, 20.0f },
        { 11, "Delay Time", "s", 0.0f, 8.0f },
        { 15, "Chorus Mod", "", 0.0f, 1.0f },
        { 16, "Chorus Frequency", "", 0.0f, 1.0f },
        { 23, "Group 1 Gain", "dB", -60.0f, 6.0f },
        { 25, "Group 1 Tune", "semitone", -12.0f, 12.0f },
        { 92, "Group 10 Release", "", 0.0f, 2.0f },
    };
    for (const auto& expected : expectedParameters)
    {
        EXPECT_EQ (host->stringOf (plug::getParamName, expected.index), expected.name);
        EXPECT_EQ (host->stringOf (plug::getParamLabel, expected.index), expected.label);
        EXPECT_NEAR (std::stof (display (*host, expected.index, 0.0f)), expected.atZero, 1.0e-4f) << expected.name;
        EXPECT_NEAR (std::stof (display (*host, expected.index, 1.0f)), expected.atOne, 1.0e-4f) << expected.name;
    }
    // The skew of 0.2: half way is 1/32 of the range.
    EXPECT_NEAR (std::stof (display (*host, 3, 0.5f)), 0.03125f, 1.0e-5f);
    EXPECT_EQ (host->stringOf (plug::getParamName, 18), "Reverb Enable");
    // A switch turns on at exactly 0.5; 0.49 just below it is still off.
    EXPECT_EQ (display (*host, 18, 0.49f), "Off");
    EXPECT_EQ (display (*host, 18, 0.5f), "On");
}

TEST_F (Vst2Library, HearsTheInstrumentAndGroupGains)
{
    auto* effect = host->get();
    effect->setParameter (effect, 0, 0.0f); // Gain: -60 dB
    // -60 dB is a factor of 0.001, well below the limit of a hundredth.
    EXPECT_LT (level (*host), alpha * 0.01);
    effect->setParameter (effect, 0, 60.0f / 66.0f); // 0 dB
    EXPECT_NEAR (level (*host), alpha, alpha * 0.02);

    effect->setParameter (effect, 23, 0.0f); // Group 1 Gain: -60 dB
    EXPECT_LT (level (*host), alpha * 0.01);
    // Group 1 goes back to 0 dB first, so that the next level shows the effect of the Group 4
    // change alone.
    effect->setParameter (effect, 23, 60.0f / 66.0f);
    // Index 44. Alpha has one group, and a value for a group it lacks must be accepted without
    // changing the sound.
    effect->setParameter (effect, 23 + 7 * 3, 0.0f); // Group 4 Gain: no such group
    EXPECT_NEAR (level (*host), alpha, alpha * 0.02);
}

TEST_F (Vst2Library, OffersTheLibraryAsProgramsAndLoadsTheChosenOne)
{
    ASSERT_EQ (host->get()->numPrograms, 2);
    EXPECT_EQ (host->stringOf (plug::getProgramNameIndexed, 0), "Alpha");
    EXPECT_EQ (host->stringOf (plug::getProgramNameIndexed, 1), "Beta");
    EXPECT_EQ (host->dispatch (plug::getProgram), 0);

    host->dispatch (plug::setProgram, 0, 1);
    // The new program number is reported straight away, while the sound follows only when the load
    // is done; hence the separate wait for the level below.
    EXPECT_EQ (host->dispatch (plug::getProgram), 1);
    ASSERT_TRUE (waitForLevel (*host, near (alpha / 2))) << "two groups of a quarter of the level";
    host->get()->setParameter (host->get(), 23 + 7, 0.0f); // Group 2 Gain: -60 dB
    // One of Beta's two equal groups is left, half of alpha / 2. The tolerance is 1 % of alpha,
    // which is 4 % of the level expected here.
    EXPECT_NEAR (level (*host), alpha / 4, alpha * 0.01);
}

TEST_F (Vst2Library, ChunksRestoreTheInstrumentWithItsSettingsIntoAFreshInstance)
{
    auto* effect = host->get();
    host->dispatch (plug::setProgram, 0, 1);
    ASSERT_TRUE (waitForLevel (*host, near (alpha / 2)));
    effect->setParameter (effect, 0, 54.0f / 66.0f);  // Gain -6 dB
    effect->setParameter (effect, 23, 0.0f);          // Group 1 silent
    const double saved = level (*host);
    // Beta is 1/2 of Alpha, -6 dB makes it 1/4, and silencing one of its two groups leaves 1/8.
    ASSERT_NEAR (saved, alpha / 8, alpha * 0.01);
    const auto chunk = host->getChunk();
    // 592 + 8 bytes and two group records come to 1760. The chunk must be longer still, because
    // the instrument's path comes before them.
    ASSERT_GT (chunk.size(), 600u + 2 * 580u);

    auto fresh = open();
    // Waiting for Alpha first makes sure that the instance's own initial load is over and cannot
    // replace the restored instrument later.
    ASSERT_TRUE (waitForLevel (*fresh, near (alpha)));
    fresh->setChunk (chunk);
    EXPECT_EQ (fresh->getChunk(), chunk) << "saved again at once, the project keeps its instrument";
    ASSERT_TRUE (waitForLevel (*fresh, near (saved)));
    // More notes after the restore show that the level stays there and was not just passed through
    // during the load.
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (level (*fresh), saved, saved * 0.02);
    EXPECT_EQ (fresh->getChunk(), chunk);
    EXPECT_EQ (fresh->dispatch (plug::getProgram), 1);
    EXPECT_NEAR (fresh->get()->getParameter (fresh->get(), 0), 54.0f / 66.0f, 1.0e-6f) << "parameters show the restored -6 dB";
}
