/*
 * Builds three small WAV files of differing depth, channels and rate in the scratch folder on the
 * first call; later calls only return the folder.
 */
#include "FuzzWavFiles.h"

#include "FuzzInputFile.h"
#include "support/WavFixture.h"

#include <filesystem>

namespace qspfuzz
{
const std::vector<std::string>& sampleWavNames()
{
    static const std::vector<std::string> names { "a.wav", "b.wav", "wav/c.wav" };
    return names;
}

const std::string& writeSampleWavs()
{
    static const bool written = []
    {
        using namespace qsptest;
        WavSpec looped (16, 2, sineSamples (3000, 2, 0.01));
        looped.unityNote = 60;
        // Frame 2999 is the last of 3000, so the loop runs to the very end.
        looped.loops = { { 1000, 2999 } };
        const std::vector<WavSpec> formats { looped, WavSpec (24, 1, sineSamples (700, 1, 0.02), 22050),
                                           WavSpec (8, 2, sineSamples (150, 2, 0.05), 96000) };
        std::filesystem::create_directories (scratchFolder() + "/wav");
        // Formats and names pair up by index, so both lists must grow together.
        for (std::size_t i = 0; i < formats.size(); ++i)
        {
            const auto bytes = makeWav (formats[i]);
            writeInput (sampleWavNames()[i], bytes.data(), bytes.size());
        }
        return true;
    }();
    (void) written;
    return scratchFolder();
}
} // namespace qspfuzz
