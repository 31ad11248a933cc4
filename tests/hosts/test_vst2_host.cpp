// The built VST 2.4 module, loaded and driven through our own dlopen host.
#include "Vst2Host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace
{
class Vst2Plugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings must never reach the real user's home.
        home = std::filesystem::temp_directory_path() / ("qsp-vst2-home-" + std::to_string (::getpid()));
        std::filesystem::create_directories (home);
        setenv ("HOME", home.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);

        host = std::make_unique<Vst2Host> (QSP_VST2_PLUGIN_PATH);
        ASSERT_TRUE (host->isLoaded()) << host->error();
    }

    void TearDown() override
    {
        host.reset();
        std::filesystem::remove_all (home);
    }

    std::filesystem::path home;
    std::unique_ptr<Vst2Host> host;
};
} // namespace

TEST_F (Vst2Plugin, ReportsItsIdentity)
{
    const auto* effect = host->get();
    EXPECT_EQ (effect->uniqueID, 0x4E603966);
    EXPECT_EQ (effect->numInputs, 0);
    EXPECT_EQ (effect->numOutputs, 32);
    EXPECT_EQ (host->stringOf (effGetEffectName), "KELDA-TRACE-V.01");
    EXPECT_EQ (host->stringOf (effGetProductString), "KELDA-TRACE-V.01");
    EXPECT_EQ (host->stringOf (effGetVendorString), "Orvane Studio-VST");
    EXPECT_EQ (host->dispatch (effGetVendorVersion), 0x20A01);
    EXPECT_EQ (host->dispatch (effGetPlugCategory), kPlugCategSynth);

    const auto flags = effect->flags;
    EXPECT_TRUE (flags & effFlagsHasEditor);
    EXPECT_TRUE (flags & effFlagsCanReplacing);
    EXPECT_TRUE (flags & effFlagsProgramChunks);
    EXPECT_TRUE (flags & effFlagsIsSynth);
}

TEST_F (Vst2Plugin, NamesItsOutputPinsWithoutOverflowingTheHost)
{
    host->start (48000.0f, 256);
    for (int pin = 0; pin < 32; ++pin)
    {
        VstPinProperties properties {};
        host->dispatch (effGetOutputProperties, pin, 0, &properties);
        EXPECT_NE (properties.label[0], '\0') << "pin " << pin;
    }
}

TEST_F (Vst2Plugin, ProcessesABlockWithMidiAndGivesFiniteOutput)
{
    host->start (48000.0f, 256);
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
    EXPECT_EQ (chunk[0], 0);

    Vst2Host second (QSP_VST2_PLUGIN_PATH);
    ASSERT_TRUE (second.isLoaded());
    second.start (44100.0f, 128);
    second.setChunk (chunk);
    EXPECT_EQ (second.getChunk(), chunk);
}
