// The render tool with its address space limited (ulimit -v): an instrument whose
// sample cannot be had in memory fails to load with its message, at once, instead
// of leaving the plug-in loading for ever. Release suite only: sanitizer builds
// reserve more address space than any such limit allows.
#include "ChildProcess.h"
#include "HostedLibrary.h"

#include "support/QseFixture.h"
#include "support/WavFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace qsptest;

namespace
{
/** The host may have this much address space, far less than the sample needs. */
constexpr const char* addressSpaceKiB = "2097152";
/** The sample's data: 16-bit mono, about 4 GB once in memory. */
constexpr std::uint32_t hugeDataBytes = 0xFFFF0000u;

void putLE32 (std::ofstream& out, std::uint32_t value)
{
    const char bytes[] = { (char) (value & 0xFF), (char) ((value >> 8) & 0xFF), (char) ((value >> 16) & 0xFF),
                           (char) ((value >> 24) & 0xFF) };
    out.write (bytes, 4);
}

void putLE16 (std::ofstream& out, std::uint16_t value)
{
    const char bytes[] = { (char) (value & 0xFF), (char) ((value >> 8) & 0xFF) };
    out.write (bytes, 2);
}

/** A WAV file of silence whose data takes almost 4 GB, written sparse: it costs no disk. */
void writeHugeWav (const std::string& path)
{
    {
        std::ofstream out (path, std::ios::binary);
        out.write ("RIFF", 4);
        putLE32 (out, 36 + hugeDataBytes);
        out.write ("WAVEfmt ", 8);
        putLE32 (out, 16);
        putLE16 (out, 1); // integer PCM
        putLE16 (out, 1); // mono
        putLE32 (out, 44100);
        putLE32 (out, 44100 * 2);
        putLE16 (out, 2);
        putLE16 (out, 16);
        out.write ("data", 4);
        putLE32 (out, hugeDataBytes);
    }
    std::filesystem::resize_file (path, 44 + (std::uintmax_t) hugeDataBytes);
}

std::string writeInstrument (const std::string& path, const std::string& sample, std::int64_t frames)
{
    auto instrument = smallInstrument (false); // samples loaded whole
    auto group = qse::newGroup ("Group");
    group.params.activation = 5;
    group.params.active = 1;
    group.samples.push_back (namedSample (sample, frames));
    instrument.groups.push_back (std::move (group));
    return writeQse (path, instrument);
}
} // namespace

TEST (HostMemory, RenderingAnInstrumentTooLargeForMemoryFailsWithItsMessageUnderAnAddressSpaceLimit)
{
    HostedLibrary library;
    const auto folder = library.home.pathOf ("instrument");
    std::filesystem::create_directories (folder);
    writeHugeWav (folder + "/huge.wav");
    const auto instrument = writeInstrument (folder + "/huge.qse", "huge.wav", hugeDataBytes / 2);

    ChildCommand command;
    command.arguments = { "/bin/sh", "-c", std::string ("ulimit -v ") + addressSpaceKiB + " && exec \"$0\" \"$@\"",
                       QSP_RENDER_PATH, "--instrument", instrument, "--out", library.home.pathOf ("out.wav") };
    command.environment["DISPLAY"] = std::nullopt;
    command.environment["WAYLAND_DISPLAY"] = std::nullopt;
    const auto result = runChild (command);

    ASSERT_FALSE (result.timedOut) << "the load never ended\n" << result.output;
    EXPECT_EQ (result.exitCode, 1) << result.describe();
    EXPECT_NE (result.output.find ("unable to load " + instrument), std::string::npos) << result.output;
}
