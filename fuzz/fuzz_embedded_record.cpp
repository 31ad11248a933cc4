// The embedded record reader under attack: the input is the instrument file's
// stream, and the record is looked for at the offset its trailer names. The
// record is read whole, then opened as an embedded sample and played.
#include "FuzzCheck.h"
#include "FuzzTarget.h"
#include "FuzzPlay.h"
#include "FuzzSoundRead.h"

#include "sound/MEmbeddedSoundFile.h"

#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // fmemopen wants a buffer it may call its own; an empty input is an empty stream.
    std::vector<std::uint8_t> bytes (data, data + size);
    bytes.push_back (0);
    std::FILE* stream = fmemopen (bytes.data(), size, "rb");
    QSP_FUZZ_CHECK (stream != nullptr);

    const auto options = qspfuzz::PlayOptions::fromTrailer (data, size);
    bool opened;
    {
        MEmbeddedSoundFile record;
        opened = record.open ({}, stream, options.recordOffset);
        if (opened)
        {
            QSP_FUZZ_CHECK (record.getNumChannels() == 1 || record.getNumChannels() == 2);
            QSP_FUZZ_CHECK (record.getStorageSize() <= (std::int64_t) size - (std::int64_t) options.recordOffset);
            qspfuzz::readWhole (record, record.getSampleFormat() == 2);
        }
    }

    if (opened)
    {
        auto& instrument = qspfuzz::instrumentFor (options);
        auto sample = std::make_unique<MSample> (instrument);
        QSP_FUZZ_CHECK (sample->open ({}, stream, options.recordOffset));
        qspfuzz::playSample (instrument, std::move (sample), options);
        instrument.clear(); // before the stream goes
    }
    std::fclose (stream);
    return 0;
}
