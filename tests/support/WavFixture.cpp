/*
 * Assembles WAVE files in layers: makeWav turns a WavSpec into chunks with wavChunks, and riffWave
 * joins them under the RIFF header. The body builders can also be called directly, so a test may
 * alter a chunk, reorder the list or declare a false size before joining. Field values are written
 * as given, without validation.
 */
#include "support/WavFixture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qsptest
{
namespace
{
// Emits the lowest bytes of value, least significant first: 0x1234 in two bytes becomes 0x34,
// 0x12. Higher bits are dropped.
void putLE (Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back ((std::uint8_t) (value >> (8 * i)));
}

void putId (Bytes& out, const std::string& id)
{
    // Exactly four bytes go out: short ids are padded with spaces and longer ones cut, so the
    // fields after them stay aligned.
    for (std::size_t i = 0; i < 4; ++i)
        out.push_back ((std::uint8_t) (i < id.size() ? id[i] : ' '));
}
} // namespace

Bytes pcmBytes (const std::vector<float>& samples, int bits)
{
    const double fullScale = std::ldexp (1.0, bits - 1);
    Bytes out;
    out.reserve (samples.size() * (std::size_t) (bits / 8));

    for (float sample : samples)
    {
        auto value = (std::int64_t) std::llround ((double) sample * fullScale);
        // The positive side has one step less: at 16 bits, 1.0 scales to 32768 and is clamped to
        // 32767, while -1.0 fits as -32768.
        value = std::clamp (value, (std::int64_t) -fullScale, (std::int64_t) fullScale - 1);
        // Moves the signed range to 0..255, so silence is 128.
        if (bits == 8)
            value += 128;
        putLE (out, (std::uint64_t) value, bits / 8);
    }
    return out;
}

Bytes extensibleFmtBody (std::uint16_t subFormat, std::uint16_t channels, std::uint32_t sampleRate, std::uint16_t bits,
                         std::uint16_t validBits, bool standardGuid)
{
    // fmtBody supplies the first 16 bytes; the fields below add 24 to reach 40.
    auto body = fmtBody (0xFFFE, channels, sampleRate, (std::uint16_t) (channels * bits / 8), bits);
    // Counts what follows this field: 2 bytes of valid bits, 4 of speaker mask and 16 of GUID.
    putLE (body, 22, 2);        // extension size
    putLE (body, validBits, 2);
    // Mono is mapped to front centre; any other channel count gets front left and right.
    putLE (body, channels == 1 ? 0x4u : 0x3u, 4); // speaker mask
    putLE (body, subFormat, 2);
    const std::uint8_t tail[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
    body.insert (body.end(), tail, tail + 14);
    // Flipping the last byte alone leaves the format code intact, so only a reader that compares
    // the whole GUID notices.
    if (! standardGuid)
        body.back() ^= 0xFF;
    return body;
}

Bytes fmtBody (std::uint16_t formatTag, std::uint16_t channels, std::uint32_t sampleRate,
               std::uint16_t blockAlignment, std::uint16_t bits)
{
    Bytes body;
    putLE (body, formatTag, 2);
    putLE (body, channels, 2);
    putLE (body, sampleRate, 4);
    // Bytes per second: 44100 Hz with 4-byte frames gives 176400.
    putLE (body, (std::uint64_t) sampleRate * blockAlignment, 4);
    putLE (body, blockAlignment, 2);
    putLE (body, bits, 2);
    return body;
}

Bytes smplBody (std::uint32_t unityNote, const std::vector<WavLoop>& loops, std::optional<std::int32_t> loopCountField)
{
    Bytes body;
    putLE (body, 0, 4);          // manufacturer
    putLE (body, 0, 4);          // product
    putLE (body, 22676, 4);      // sample period, ns
    putLE (body, unityNote, 4);
    putLE (body, 0, 4);          // pitch fraction
    putLE (body, 0, 4);          // SMPTE format
    putLE (body, 0, 4);          // SMPTE offset
    // Only the stored count changes; the records written below still follow loops, so the two can
    // disagree on purpose.
    putLE (body, (std::uint32_t) loopCountField.value_or ((std::int32_t) loops.size()), 4);
    putLE (body, 0, 4);          // sampler data bytes

    for (std::size_t i = 0; i < loops.size(); ++i)
    {
        putLE (body, i, 4);      // cue point id
        putLE (body, 0, 4);      // type: forward
        putLE (body, loops[i].start, 4);
        putLE (body, loops[i].end, 4);
        putLE (body, 0, 4);      // fraction
        putLE (body, 0, 4);      // play count: endless
    }
    return body;
}

std::vector<WavChunk> wavChunks (const WavSpec& wavSpec)
{
    // Bytes per frame over all channels: 24-bit stereo gives 6.
    const auto blockAlignment = (std::uint16_t) (wavSpec.channels * (wavSpec.bits / 8));
    std::vector<WavChunk> chunks;
    chunks.emplace_back ("fmt ", fmtBody (1, (std::uint16_t) wavSpec.channels, (std::uint32_t) wavSpec.sampleRate,
                                         blockAlignment, (std::uint16_t) wavSpec.bits));
    // Loops without a unity note still need this chunk, and the note then defaults to 60.
    if (wavSpec.unityNote || ! wavSpec.loops.empty())
        chunks.emplace_back ("smpl", smplBody (wavSpec.unityNote.value_or (60), wavSpec.loops));
    chunks.insert (chunks.end(), wavSpec.extraChunks.begin(), wavSpec.extraChunks.end());
    chunks.emplace_back ("data", pcmBytes (wavSpec.samples, wavSpec.bits));
    return chunks;
}

Bytes riffWave (const std::vector<WavChunk>& chunks, std::optional<std::uint32_t> riffSize)
{
    Bytes body;
    putId (body, "WAVE");
    for (const auto& chunk : chunks)
    {
        putId (body, chunk.id);
        // A declared size changes this field only; the body is still written in full.
        putLE (body, chunk.declaredSize.value_or ((std::uint32_t) chunk.body.size()), 4);
        body.insert (body.end(), chunk.body.begin(), chunk.body.end());
        // Chunks start on even offsets. The pad byte is not counted in the chunk's own size, but
        // it does count in the RIFF size.
        if (chunk.body.size() % 2 != 0)
            body.push_back (0);
    }

    Bytes file;
    putId (file, "RIFF");
    // Covers everything after this field, starting with "WAVE"; the first 8 bytes of the file are
    // left out.
    putLE (file, riffSize.value_or ((std::uint32_t) body.size()), 4);
    file.insert (file.end(), body.begin(), body.end());
    return file;
}

Bytes makeWav (const WavSpec& wavSpec)
{
    return riffWave (wavChunks (wavSpec));
}

std::vector<float> sineSamples (int frames, int channels, double cyclesPerFrame, float amplitude)
{
    std::vector<float> samples;
    samples.reserve ((std::size_t) (frames * channels));
    for (int frame = 0; frame < frames; ++frame)
    {
        // The phase starts at zero. With 0.25 cycles per frame and amplitude 0.5 the values run 0,
        // 0.5, 0, -0.5.
        const auto value = (float) (amplitude * std::sin (2.0 * std::numbers::pi * cyclesPerFrame * frame));
        samples.insert (samples.end(), (std::size_t) channels, value);
    }
    return samples;
}
} // namespace qsptest
