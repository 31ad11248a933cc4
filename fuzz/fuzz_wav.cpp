// The WAV reader under attack: the input is a file on disk. It is walked and read
// whole in both sample forms, written out as an embedded record that must read
// back the same, then opened as a sample and played. The sample's block and the
// engine settings come from the input's last bytes, which a WAV file past its
// RIFF size ignores.
#include "FuzzCheck.h"
#include "FuzzTarget.h"
#include "FuzzInputFile.h"
#include "FuzzPlay.h"
#include "FuzzSoundRead.h"

#include "sound/MEmbeddedSoundFile.h"
#include "sound/MWaveFile.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// The record the sound writes of itself reads back as the same frames.
void checkRecordRoundTrip (MSoundFile& wave, const qspfuzz::Whole& whole, std::int32_t format)
{
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream (&bytes, &size);
    QSP_FUZZ_CHECK (out != nullptr);
    wave.writeRecord (out, format);
    std::fclose (out);

    std::FILE* in = fmemopen (bytes, size, "rb");
    QSP_FUZZ_CHECK (in != nullptr);
    {
        MEmbeddedSoundFile record;
        QSP_FUZZ_CHECK (record.open ({}, in, 0));
        QSP_FUZZ_CHECK (record.getNumFrames() == wave.getNumFrames());
        QSP_FUZZ_CHECK (record.getNumChannels() == wave.getNumChannels());
        const auto back = qspfuzz::readWhole (record, true);
        const auto values = (std::size_t) (whole.floatFrames * wave.getNumChannels());
        if (format == 4)
            for (std::size_t i = 0; i < values; ++i)
                QSP_FUZZ_CHECK (back.floats[i] == whole.floats[i]);
        else if (wave.getSampleFormat() != 4)
            for (std::size_t i = 0; i < values; ++i)
                QSP_FUZZ_CHECK (back.ints[i] == whole.ints[i]);
    }
    std::fclose (in);
    std::free (bytes);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto path = qspfuzz::writeInput ("input.wav", data, size);
    const int openBefore = openWaveFileCount;
    {
        MWaveFile wave;
        if (! wave.open (path, nullptr, 0))
        {
            QSP_FUZZ_CHECK (! wave.isOpen() && openWaveFileCount == openBefore);
            return 0;
        }
        QSP_FUZZ_CHECK (wave.getNumChannels() == 1 || wave.getNumChannels() == 2);
        QSP_FUZZ_CHECK (wave.getNumFrames() >= 0
                        && wave.getNumFrames() * wave.getNumChannels() * wave.getSampleFormat() <= (std::int64_t) size);

        const auto whole = qspfuzz::readWhole (wave, true);
        checkRecordRoundTrip (wave, whole, 2);
        checkRecordRoundTrip (wave, whole, 4);

        wave.close();
        wave.close();
        QSP_FUZZ_CHECK (openWaveFileCount == openBefore);
        wave.reopen();
        QSP_FUZZ_CHECK (wave.isOpen());
    }
    QSP_FUZZ_CHECK (openWaveFileCount == openBefore);

    const auto options = qspfuzz::PlayOptions::fromTrailer (data, size);
    auto& instrument = qspfuzz::instrumentFor (options);
    auto sample = std::make_unique<MSample> (instrument);
    QSP_FUZZ_CHECK (sample->open (path, nullptr, 0));
    qspfuzz::playSample (instrument, std::move (sample), options);
    return 0;
}
