// Sounds in the formats sample collections hold (PCM, float, extensible and RF64
// WAV, FLAC, AIFF, Ogg Vorbis), read by content whatever the file's extension, and
// written in the forms the player reads: 16- or 24-bit PCM WAV files or embedded
// records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qse
{
/** Which two channels of a file with more than two become left and right (0-based). */
struct ChannelPair
{
    int left = 0, right = 1;
};

/** "L,R" with 1-based channel numbers; nothing when the text is not two numbers. */
std::optional<ChannelPair> parseChannelPair (const std::string& text);

struct DecodedAudio
{
    int sampleRate = 44100;
    int channels = 1;
    /** The source's sample width; floats count as 32. */
    int bitsPerSample = 16;
    std::vector<float> samples; // interleaved, full scale +-1
    /** From the file's sampler metadata, where it has any. */
    std::optional<int> rootKey;
    std::optional<std::pair<std::int64_t, std::int64_t>> loop; // start, end as the file stores them

    std::int64_t frames() const { return channels > 0 ? (std::int64_t) samples.size() / channels : 0; }
};

/** What a file holds, without its frames: rate, channels, width, frames and metadata. */
struct AudioFacts
{
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    std::int64_t frames = 0;
    std::optional<int> rootKey;
    std::optional<std::pair<std::int64_t, std::int64_t>> loop;
};

bool readAudioFacts (const std::string& path, AudioFacts& facts, std::string& error);

/** Decodes the whole file. A file of more than two channels needs a pair, and the
    error names the file when it is missing or points past the channels. */
bool decodeAudio (const std::string& path, const std::optional<ChannelPair>& pair, DecodedAudio& audio,
                  std::string& error);

/** True when the player plays the file as it is in any instrument: a WAV file it
    reads, other than 32-bit integer data (which 16-bit instruments do not read). */
bool playerReadsFile (const std::string& path);

/** Writes 16-bit PCM when the source had at most 16 bits, else 24-bit, with a
    "smpl" chunk carrying the root key and loop; through a temporary file renamed
    into place. */
bool writeWavFile (const DecodedAudio& audio, const std::string& path, std::string& error);

/** An embedded record of the audio: format 2 (16-bit) or 4 (float). */
std::vector<std::uint8_t> embeddedRecordOf (const DecodedAudio& audio, bool sixteenBit);
} // namespace qse
