/*
 * Reads a sound through from frame 0 in each sample form, checking counts and, on request, float
 * range, then probes positions outside the frames. The probes reuse the returned buffers.
 */
#include "FuzzSoundRead.h"

#include "FuzzCheck.h"

#include <cmath>

namespace qspfuzz
{
Whole readWhole (MSoundFile& sound, bool convertedFloats)
{
    const auto frames = sound.getNumFrames();
    QSP_FUZZ_CHECK (frames >= 0);
    // Room for one frame more, so the reads past the end have somewhere not to write.
    const auto values = (std::size_t) ((frames + 1) * sound.getNumChannels());
    Whole whole { std::vector<std::int16_t> (values), std::vector<float> (values) };

    // Both forms share the sound's read position, so each pass starts with its own seek.
    sound.seekToFrame (0);
    whole.intFrames = sound.readFramesInt16 (whole.ints.data(), frames);
    sound.seekToFrame (0);
    whole.floatFrames = sound.readFramesFloat (whole.floats.data(), frames);

    QSP_FUZZ_CHECK (whole.intFrames >= 0 && whole.intFrames <= frames);
    QSP_FUZZ_CHECK (whole.floatFrames >= 0 && whole.floatFrames <= frames);
    // Frames a short read left out still hold the vector's zeros and pass.
    if (convertedFloats)
        for (auto value : whole.floats)
            QSP_FUZZ_CHECK (std::isfinite (value) && std::fabs (value) <= 1.0f);

    // With 10 frames this tries 10, 11 and -1.
    for (const auto frame : { frames, frames + 1, (std::int64_t) -1 })
    {
        sound.seekToFrame (frame);
        QSP_FUZZ_CHECK (sound.readFramesFloat (whole.floats.data(), 1) == 0);
        QSP_FUZZ_CHECK (sound.readFramesInt16 (whole.ints.data(), 1) == 0);
    }
    return whole;
}
} // namespace qspfuzz
