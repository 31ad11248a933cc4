// The importers of qse-tool under attack: the first byte picks the kind of source
// (SFZ file, SoundFont, Hydrogen kit) and whether sounds are embedded; the rest is
// the source, lying beside the WAV files it may name. An import fails with a
// reason or writes instruments that read back whole and load.
#include "FuzzCheck.h"
#include "FuzzInputFile.h"
#include "FuzzTarget.h"
#include "FuzzWavFiles.h"

#include "QseImport.h"
#include "QseSummary.h"
#include "engine/MInstrument.h"

#include <filesystem>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    qspfuzz::writeSampleWavs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const auto& folder = qspfuzz::scratchFolder();
    const char* names[] { "input.sfz", "input.sf2", "drumkit.xml" };
    const auto source = qspfuzz::writeInput (names[data[0] % 3], data + 1, size - 1);
    const std::filesystem::path outputs = folder + "/out"; // paths here are plain UTF-8
    std::filesystem::create_directories (outputs);

    qse::ImportOptions options;
    options.embed = (data[0] & 0x10) != 0;
    qse::ImportReport report;
    std::string error;
    const bool imported = qse::importSource (source, (outputs / "out.qse").string(), options, report, error);
    QSP_FUZZ_CHECK (imported || ! error.empty());

    // A SoundFont without a preset chosen writes one instrument per preset.
    for (const auto& entry : std::filesystem::directory_iterator (outputs))
    {
        if (entry.path().extension() != ".qse")
            continue;
        QSP_FUZZ_CHECK (imported);
        const auto path = entry.path().string();
        QSP_FUZZ_CHECK (qse::inspectInstrument (path).complete());
        MInstrument instrument;
        QSP_FUZZ_CHECK (instrument.load (path));
    }
    std::filesystem::remove_all (outputs);
    return 0;
}
