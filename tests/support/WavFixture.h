// Builds RIFF/WAVE files byte by byte for tests: well-formed ones from float
// samples, and hostile ones with any field value, chunk order or declared size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qsptest
{
using Bytes = std::vector<std::uint8_t>;

/** One chunk: a 4-character id and its body. The size field is the body's size
    unless declaredSize says otherwise; an odd body is followed by a pad byte. */
struct WavChunk
{
    WavChunk (std::string chunkId, Bytes chunkBody, std::optional<std::uint32_t> sizeField = std::nullopt)
        : id (std::move (chunkId)), body (std::move (chunkBody)), declaredSize (sizeField)
    {
    }

    std::string id;
    Bytes body;
    std::optional<std::uint32_t> declaredSize;
};

/** One loop record of a "smpl" chunk (frame indices as stored). */
struct WavLoop
{
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

/** A WAV file described by its content; the optional parts are set by name. */
struct WavSpec
{
    WavSpec (int bitsPerSample, int channelCount, std::vector<float> interleaved, int rate = 44100)
        : bits (bitsPerSample), channels (channelCount), sampleRate (rate), samples (std::move (interleaved))
    {
    }

    int bits = 16;
    int channels = 2;
    int sampleRate = 44100;
    std::vector<float> samples;             // interleaved, full scale +-1
    std::optional<std::uint32_t> unityNote; // a "smpl" chunk is written when set or when loops exist
    std::vector<WavLoop> loops;
    std::vector<WavChunk> extraChunks;      // placed between "fmt "/"smpl" and "data"
};

/** Little-endian integer PCM of 8, 16, 24 or 32 bits: each value x 2^(bits-1), rounded
    and clamped; 8-bit data is unsigned (offset 128). */
Bytes pcmBytes (const std::vector<float>& samples, int bits);

/** A "fmt " body with the given fields, valid or not. */
Bytes fmtBody (std::uint16_t formatTag, std::uint16_t channels, std::uint32_t sampleRate,
               std::uint16_t blockAlignment, std::uint16_t bits);

/** A 40-byte "fmt " body of the extensible format: the format tag 0xFFFE, the given
    fields, and a sub-format GUID with the given format code (1 PCM, 3 float); a
    wrong GUID tail when standardGuid is false. */
Bytes extensibleFmtBody (std::uint16_t subFormat, std::uint16_t channels, std::uint32_t sampleRate, std::uint16_t bits,
                         std::uint16_t validBits, bool standardGuid = true);

/** A "smpl" body: the unity note, then the loop count (the number of loops unless
    loopCountField says otherwise) and the loop records. */
Bytes smplBody (std::uint32_t unityNote, const std::vector<WavLoop>& loops,
                std::optional<std::int32_t> loopCountField = std::nullopt);

/** The chunks of a described file in file order: "fmt ", optional "smpl", extras, "data". */
std::vector<WavChunk> wavChunks (const WavSpec& wavSpec);

/** "RIFF", the size (the true one unless riffSize is given), "WAVE" and the chunks. */
Bytes riffWave (const std::vector<WavChunk>& chunks, std::optional<std::uint32_t> riffSize = std::nullopt);

/** The whole described file. */
Bytes makeWav (const WavSpec& wavSpec);

/** Interleaved samples of a sine at the given frequency, the same on every channel. */
std::vector<float> sineSamples (int frames, int channels, double cyclesPerFrame, float amplitude = 0.5f);
} // namespace qsptest
