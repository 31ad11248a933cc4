// The built VST 2.4 module given files that are not regular files (FIFOs) where
// it expects instruments and samples. Such a file once blocked the host's thread
// or the loading thread for ever, so every case runs in a child with a time limit.
#include "HostedLibrary.h"
#include "Vst2Host.h"
#include "support/ChildProcess.h"
#include "support/QseFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>

using namespace qsptest;

namespace
{
constexpr int childSeconds = 60;
constexpr auto loadPatience = std::chrono::seconds (20);

std::string chunkPath (Vst2Host& host)
{
    const auto chunk = host.getChunk();
    std::string path;
    for (auto byte : chunk)
    {
        if (byte == 0)
            break;
        path += (char) byte;
    }
    return path;
}

/** Waits until the plug-in's state names an instrument; its path, or empty. */
std::string loadedInstrument (Vst2Host& host)
{
    const auto end = std::chrono::steady_clock::now() + loadPatience;
    while (chunkPath (host).empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    return chunkPath (host);
}

/** Plays a note until it sounds (a load in progress gives silence); its level. */
double levelOfANote (Vst2Host& host)
{
    host.start (44100.0f, 512);
    const auto end = std::chrono::steady_clock::now() + loadPatience;
    double level = 0.0;
    while (level < 0.01 && std::chrono::steady_clock::now() < end)
    {
        host.process ({ Vst2Host::midiEvent (0, 0x90, 60, 127) }, 512);
        level = rms (host.outputs[0].data(), 512);
        host.process ({ Vst2Host::midiEvent (0, 0x80, 60, 0) }, 512);
    }
    return level;
}

bool makeFifo (const std::string& path)
{
    return ::mkfifo (path.c_str(), 0600) == 0;
}

int fail (const char* reason)
{
    std::fprintf (stderr, "%s\n", reason);
    return 1;
}
} // namespace

TEST (Vst2PluginFiles, AFifoNamedAsASampleIsSkippedAndTheCloseReturns)
{
    QSP_EXPECT_SUCCEEDS_IN_CHILD (childSeconds, []
    {
        // The stored sample is a FIFO; a regular copy lies below its folder, where
        // the missing-sample search finds it without a question.
        HostedLibrary library;
        auto instrument = smallInstrument (false);
        auto group = qse::newGroup ("tone");
        group.samples.push_back (namedSample ("Samples/tone.wav", 44100));
        instrument.groups.push_back (std::move (group));
        writeQse (library.folder + "/Tone.qse", instrument);
        std::filesystem::create_directories (library.folder + "/Samples/Copy");
        library.home.write ("library/Samples/Copy/tone.wav", makeWav (WavSpec (16, 1, sineSamples (44100, 1, 4.0 / 512.0))));
        if (! makeFifo (library.folder + "/Samples/tone.wav"))
            return fail ("cannot make the FIFO");

        auto host = std::make_unique<Vst2Host> (QSP_VST2_PLUGIN_PATH);
        if (! host->isLoaded())
            return fail ("the module did not load");
        if (loadedInstrument (*host) != library.folder + "/Tone.qse")
            return fail ("the instrument did not load");
        if (levelOfANote (*host) < 0.01)
            return fail ("the copy of the sample does not sound");
        host.reset(); // vst2abi::plug::close: waits for the loading thread
        return 0;
    });
}

TEST (Vst2PluginFiles, AChunkNamingAFifoFailsToLoadWithoutBlockingTheHost)
{
    QSP_EXPECT_SUCCEEDS_IN_CHILD (childSeconds, []
    {
        HostedLibrary library;
        const auto sine = library.addInstrument ("Sine.qse", "Sine", 0.5f);
        const auto fifo = library.home.pathOf ("project.qse");
        if (! makeFifo (fifo))
            return fail ("cannot make the FIFO");

        Vst2Host host (QSP_VST2_PLUGIN_PATH);
        if (loadedInstrument (host) != sine)
            return fail ("the library instrument did not load");
        std::vector<uint8_t> chunk (fifo.begin(), fifo.end());
        chunk.push_back (0);
        host.setChunk (chunk); // returns at once: the FIFO is a file that cannot be read
        if (levelOfANote (host) < 0.01 || chunkPath (host) != sine)
            return fail ("the instrument that was loaded did not stay");
        return 0;
    });
}

TEST (Vst2PluginFiles, AFifoInTheLibraryIsNoInstrument)
{
    QSP_EXPECT_SUCCEEDS_IN_CHILD (childSeconds, []
    {
        HostedLibrary library;
        if (! makeFifo (library.folder + "/A.qse"))
            return fail ("cannot make the FIFO");
        const auto sine = library.addInstrument ("B.qse", "Sine", 0.5f);

        Vst2Host host (QSP_VST2_PLUGIN_PATH); // scans the library on this thread
        if (host.get()->numPrograms != 1)
            return fail ("the FIFO was listed as a program");
        if (loadedInstrument (host) != sine || levelOfANote (host) < 0.01)
            return fail ("the library's instrument did not load");
        return 0;
    });
}
