/*
 * Builds a small set of instrument files and the WAV file one of them names, all in one folder.
 * writeStateInstruments walks the table of names and group counts, instrumentOf turns each entry
 * into an instrument in memory, and writeInPlace puts the finished file where stateInstrumentPath
 * says it is. Those paths can be asked for at any time, but this process must call
 * writeStateInstruments before relying on the files.
 */
#include "FuzzInstruments.h"

#include "FuzzCheck.h"

#include "QseWriter.h"
#include "support/RecordFixture.h"
#include "support/WavFixture.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <unistd.h>

namespace qspfuzz
{
namespace
{
std::filesystem::path folder()
{
    return std::filesystem::temp_directory_path() / "qsp-fuzz-instruments";
}

qse::SampleEntry recordSample (const std::string& name, int frames)
{
    qse::SampleEntry sample;
    sample.name = name;
    sample.record = qsptest::embeddedRecord (2, 44100, 2, frames, qsptest::pcmBytes (qsptest::sineSamples (frames, 2, 0.02), 16));
    auto& p = sample.params;
    p.lowKey = p.lowVelocity = 0;
    p.highKey = p.highVelocity = 127;
    p.rootKey = 60;
    // Both ends are the index of the last frame, so 2000 frames give 1999. With 0 frames the
    // unsigned subtraction would wrap, so callers pass at least 1.
    p.endFrame = p.loopEnd = (std::uint64_t) frames - 1;
    p.loopMode = 2;
    p.releaseMs = 20.0f;
    return sample;
}

qse::InstrumentEntry instrumentOf (const StateInstrument& which)
{
    auto instrument = qse::newInstrument();
    // Chosen by file name: renaming the entry in stateInstruments() without changing this would
    // embed its sounds.
    instrument.embedded = which.fileName != "missing.qse";
    instrument.name = which.fileName;
    instrument.layout = "<player/>";
    auto& p = instrument.params;
    p.polyphonySetting = 4;
    p.diskStreamingSetting = which.groups == 3 ? 1 : 0;
    p.streamBufferFramesSetting = 256;
    for (int g = 0; g < which.groups; ++g)
    {
        auto group = qse::newGroup ("Group " + std::to_string (g + 1));
        group.params.activation = storedNumber (MGroupActivation::manual);
        // Only the first two groups start active, so three groups give 1, 1, 0.
        group.params.active = g < 2 ? 1 : 0;
        if (instrument.embedded)
            group.samples = { recordSample ("s" + std::to_string (g), 2000 + 500 * g) };
        else
            for (const char* name : { "a.wav", "gone.wav" })
            {
                // The parameters are kept, with end frame 1999 fitting the 2000 frames of a.wav,
                // but the record is dropped so that only the name leads to the sound.
                auto sample = recordSample (name, 2000);
                sample.record.clear();
                group.samples.push_back (sample);
            }
        instrument.groups.push_back (group);
    }
    return instrument;
}

// Written beside and renamed into place, so a run reading the file never sees half of it.
void writeInPlace (const std::filesystem::path& path, const std::function<bool (const std::string&)>& write)
{
    // The process id keeps runs that write at the same time off each other's partial file.
    const auto partial = path.string() + "." + std::to_string (getpid());
    QSP_FUZZ_CHECK (write (partial));
    std::filesystem::rename (partial, path);
}
} // namespace

const std::vector<StateInstrument>& stateInstruments()
{
    static const std::vector<StateInstrument> instruments { { "one.qse", 1 }, { "three.qse", 3 }, { "missing.qse", 1 } };
    return instruments;
}

std::string stateInstrumentPath (const std::string& fileName)
{
    return (folder() / fileName).string();
}

void writeStateInstruments()
{
    std::filesystem::create_directories (folder());
    const auto wav = qsptest::makeWav (qsptest::WavSpec (16, 1, qsptest::sineSamples (2000, 1, 0.01)));
    writeInPlace (folder() / "a.wav", [&] (const std::string& path)
    {
        std::ofstream out (path, std::ios::binary);
        out.write (reinterpret_cast<const char*> (wav.data()), (std::streamsize) wav.size());
        return out.good();
    });
    for (const auto& which : stateInstruments())
        writeInPlace (folder() / which.fileName, [&] (const std::string& path)
        {
            std::string error;
            return qse::writeInstrument (instrumentOf (which), path, error);
        });
}
} // namespace qspfuzz
