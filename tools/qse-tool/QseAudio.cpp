/*
 * Decodes WAV, AIFF, FLAC and Ogg Vorbis files into interleaved float samples, and turns such
 * samples into a PCM WAV file or a binary record behind a fixed-size header. Reading the facts and
 * decoding share one opening step, and both then take the root key and loop from the file's
 * metadata. Decoding yields one or two channels within -1 to 1, the form both writers expect. The
 * check of what the player can read goes through a separate WAV parser instead of the JUCE
 * readers.
 */
#include "QseAudio.h"

#include "QseReplacingFile.h"
#include "sound/MEmbeddedRecord.h"
#include "sound/MLittleEndian.h"
#include "platform/QspLimits.h"
#include "platform/QspPlatform.h"
#include "platform/QspRegularFiles.h"
#include "sound/MWaveChunks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qse
{
namespace
{
// Decoding goes in blocks of 65536 frames, so the scratch buffer stays the same size however long
// the file is.
constexpr int framesPerRead = 1 << 16;

juce::File fileOf (const std::string& path)
{
    // juce::File wants an absolute path: a relative one is resolved against the working directory,
    // and an absolute one passes through getChildFile unchanged.
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}

/** The reader whose format recognises the content, tried in turn whatever the extension says. */
std::unique_ptr<juce::AudioFormatReader> openReader (const std::string& path, std::string& error)
{
    struct Formats : juce::AudioFormatManager
    {
        Formats()
        {
            registerFormat (new juce::WavAudioFormat(), true);
            registerFormat (new juce::AiffAudioFormat(), false);
            registerFormat (new juce::FlacAudioFormat(), false);
            registerFormat (new juce::OggVorbisAudioFormat(), false);
        }
    };
    // Built on the first call and shared by later ones, so the formats are registered once.
    static Formats formats;

    // JUCE's stream would block on a FIFO or read a device without end: only a
    // regular file is handed to it.
    std::FILE* regular = qsp::openRegularFile (path);
    if (regular == nullptr)
        return (error = "cannot read \"" + path + "\" (not a regular file that can be opened)"), nullptr;
    std::fclose (regular);
    auto stream = std::make_unique<juce::FileInputStream> (fileOf (path));
    if (! stream->openedOk())
        return (error = "cannot read \"" + path + "\""), nullptr;
    // The manager takes ownership of the stream, and the reader it returns owns it from then on.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    // A recognised file can still declare nonsense. Dropping the reader here lets callers test for
    // null alone and then count on at least one channel and a length that is not negative; zero
    // frames is accepted.
    if (reader == nullptr)
        error = "\"" + path + "\" is not a sound file the tool reads (WAV, FLAC, AIFF or Ogg Vorbis)";
    else if (reader->numChannels < 1 || reader->sampleRate < 1 || reader->sampleRate > 1.0e6 || reader->lengthInSamples < 0)
        error = "\"" + path + "\" declares an impossible layout", reader.reset();
    return reader;
}

// JUCE keeps metadata as text. The character test matters because getLargeIntValue turns a word
// into 0, which would pass for a real key or position.
std::optional<std::int64_t> metadataNumber (const juce::StringPairArray& metadata, const char* key)
{
    const auto text = metadata.getValue (key, {});
    if (text.isEmpty() || ! text.trim().containsOnly ("-0123456789"))
        return std::nullopt;
    return text.getLargeIntValue();
}

// Leaves both outputs as they were when the file has no usable value, so callers reset them first.
// A loop needs a positive loop count and both ends, and just the first loop is taken.
void takeMetadata (const juce::AudioFormatReader& reader, std::optional<int>& rootKey,
                   std::optional<std::pair<std::int64_t, std::int64_t>>& loop)
{
    const auto& metadata = reader.metadataValues;
    if (const auto unity = metadataNumber (metadata, "MidiUnityNote"); unity && *unity >= 0 && *unity <= 127)
        rootKey = (int) *unity;
    const auto loops = metadataNumber (metadata, "NumSampleLoops");
    const auto start = metadataNumber (metadata, "Loop0Start");
    const auto end = metadataNumber (metadata, "Loop0End");
    if (loops && *loops > 0 && start && end)
        loop = std::make_pair (*start, *end);
}

// Float data counts as 32 bits, which makes writeWavFile choose 24-bit output for it.
int widthOf (const juce::AudioFormatReader& reader)
{
    return reader.usesFloatingPointData ? 32 : (int) reader.bitsPerSample;
}

// Lowest byte first: 0x1234 in 2 bytes appends 34 12. Higher bytes are dropped, which the negative
// samples cast to unsigned rely on.
void putLE (std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back ((std::uint8_t) (value >> (8 * i)));
}

void putId (std::vector<std::uint8_t>& out, const char* id)
{
    out.insert (out.end(), id, id + 4);
}

// Full scale is one step short on the positive side: at 32768, a value of 1.0 rounds to 32768 and
// is clamped to 32767, while -1.0 gives -32768.
std::int32_t scaled (float value, double fullScale)
{
    return (std::int32_t) std::clamp (std::llround ((double) value * fullScale), (long long) -fullScale,
                                      (long long) fullScale - 1);
}
} // namespace

// Users count channels from 1 and the code from 0, so "1,2" becomes 0 and 1, and "0,1" is refused.
// Whether the file has those channels is checked in decodeAudio.
std::optional<ChannelPair> parseChannelPair (const std::string& text)
{
    const auto parts = juce::StringArray::fromTokens (juce::String (text), ",", {});
    // The limit of four characters, spaces included, keeps getIntValue far from overflow.
    if (parts.size() != 2 || ! parts[0].trim().containsOnly ("0123456789") || ! parts[1].trim().containsOnly ("0123456789")
        || parts[0].trim().isEmpty() || parts[1].trim().isEmpty() || parts[0].length() > 4 || parts[1].length() > 4)
        return std::nullopt;
    const int left = parts[0].getIntValue(), right = parts[1].getIntValue();
    if (left < 1 || right < 1)
        return std::nullopt;
    return ChannelPair { left - 1, right - 1 };
}

bool readAudioFacts (const std::string& path, AudioFacts& facts, std::string& error)
{
    const auto reader = openReader (path, error);
    if (reader == nullptr)
        return false;
    facts = {};
    facts.sampleRate = (int) reader->sampleRate;
    facts.channels = (int) reader->numChannels;
    facts.bitsPerSample = widthOf (*reader);
    facts.frames = reader->lengthInSamples;
    takeMetadata (*reader, facts.rootKey, facts.loop);
    return true;
}

// The pair matters just for files with more than two channels. Use the audio only on true: a read
// that fails midway leaves the blocks decoded so far in it.
bool decodeAudio (const std::string& path, const std::optional<ChannelPair>& pair, DecodedAudio& audio, std::string& error)
{
    const auto reader = openReader (path, error);
    if (reader == nullptr)
        return false;

    const int sourceChannels = (int) reader->numChannels;
    // For mono the right index falls back to 0, so it never points past the last channel.
    int left = 0, right = std::min (1, sourceChannels - 1);
    if (sourceChannels > 2)
    {
        if (! pair)
            return (error = "\"" + path + "\" has " + std::to_string (sourceChannels)
                          + " channels; choose the two to keep with --channels L,R"), false;
        if (pair->left >= sourceChannels || pair->right >= sourceChannels)
            return (error = "\"" + path + "\" has " + std::to_string (sourceChannels) + " channels, fewer than --channels names"), false;
        left = pair->left;
        right = pair->right;
    }

    const int channels = std::min (sourceChannels, 2);
    const std::int64_t frames = reader->lengthInSamples;
    // Counts all source channels, not just the kept two, and comes before the reserve so that a
    // huge declared length is refused before memory is requested for it.
    if (frames * sourceChannels > qsp::limits::maxDecodedValues)
        return (error = "\"" + path + "\" is too long to import (" + std::to_string (frames) + " frames)"), false;

    audio = {};
    audio.sampleRate = (int) std::lround (reader->sampleRate);
    audio.channels = channels;
    audio.bitsPerSample = widthOf (*reader);
    takeMetadata (*reader, audio.rootKey, audio.loop);
    audio.samples.reserve ((std::size_t) (frames * channels));

    // Holds every source channel, since the kept pair may be any two of them.
    juce::AudioBuffer<float> buffer (sourceChannels, framesPerRead);
    for (std::int64_t at = 0; at < frames; at += framesPerRead)
    {
        // The last block is shorter: 100000 frames are read as 65536 and then 34464.
        const int count = (int) std::min<std::int64_t> (framesPerRead, frames - at);
        buffer.clear();
        if (! reader->read (&buffer, 0, count, at, true, true))
            return (error = "\"" + path + "\" ends before its declared length"), false;
        for (int i = 0; i < count; ++i)
        {
            audio.samples.push_back (buffer.getSample (left, i));
            if (channels == 2)
                audio.samples.push_back (buffer.getSample (right, i));
        }
    }
    // Float files can hold values beyond full scale, infinities or NaN. Those that are not finite
    // become silence, as clamp would let NaN through to the integer rounding in scaled.
    for (auto& value : audio.samples)
        value = std::isfinite (value) ? std::clamp (value, -1.0f, 1.0f) : 0.0f;
    return true;
}

bool playerReadsFile (const std::string& path)
{
    // 32-bit integer data plays only in float instruments, so it counts as unread.
    std::FILE* file = qsp::openRegularFile (path);
    if (file == nullptr)
        return false;
    MWaveFacts facts;
    const bool read = readWaveFacts (file, facts);
    std::fclose (file);
    return read && (facts.bytesPerSample != 4 || facts.floatSamples);
}

bool writeWavFile (const DecodedAudio& audio, const std::string& path, std::string& error)
{
    // Sources above 16 bits, float included, are written as 24-bit and the rest as 16-bit.
    const int bits = audio.bitsPerSample > 16 ? 24 : 16;
    const int bytes = bits / 8;
    const double fullScale = bits == 24 ? 8388608.0 : 32768.0;
    const auto dataBytes = (std::uint64_t) audio.samples.size() * (std::uint64_t) bytes;
    // The margin below 4 GiB leaves room for the headers, at most 112 bytes here, and a pad byte,
    // so the RIFF size still fits in 32 bits.
    if (dataBytes > 0xFFFF0000u)
        return (error = "\"" + path + "\" would exceed the 4 GiB a WAV file holds"), false;

    std::vector<std::uint8_t> out;
    putId (out, "RIFF");
    putLE (out, 0, 4); // size, set below
    putId (out, "WAVE");
    putId (out, "fmt ");
    putLE (out, 16, 4);
    putLE (out, 1, 2);
    putLE (out, (std::uint64_t) audio.channels, 2);
    putLE (out, (std::uint64_t) audio.sampleRate, 4);
    putLE (out, (std::uint64_t) audio.sampleRate * (std::uint64_t) (audio.channels * bytes), 4);
    putLE (out, (std::uint64_t) (audio.channels * bytes), 2);
    putLE (out, (std::uint64_t) bits, 2);

    if (audio.rootKey || audio.loop)
    {
        putId (out, "smpl");
        // Nine 4-byte fields make 36 bytes, and one loop adds six more, 24 bytes, for 60.
        putLE (out, audio.loop ? 60 : 36, 4);
        putLE (out, 0, 4); // manufacturer
        putLE (out, 0, 4); // product
        // The sample period in nanoseconds, cut to a whole number: 22675 at 44100 Hz.
        putLE (out, (std::uint64_t) (1.0e9 / audio.sampleRate), 4);
        // The field cannot be left out, so audio with a loop but no root key gets 60, middle C.
        putLE (out, (std::uint64_t) audio.rootKey.value_or (60), 4);
        putLE (out, 0, 4); // pitch fraction
        putLE (out, 0, 4); // SMPTE format
        putLE (out, 0, 4); // SMPTE offset
        putLE (out, audio.loop ? 1 : 0, 4);
        putLE (out, 0, 4); // sampler data
        if (audio.loop)
        {
            putLE (out, 0, 4); // cue point id
            putLE (out, 0, 4); // forward loop
            putLE (out, (std::uint64_t) (std::uint32_t) audio.loop->first, 4);
            putLE (out, (std::uint64_t) (std::uint32_t) audio.loop->second, 4);
            putLE (out, 0, 4); // fraction
            putLE (out, 0, 4); // endless
        }
    }

    putId (out, "data");
    putLE (out, dataBytes, 4);
    out.reserve (out.size() + dataBytes + 1);
    for (float value : audio.samples)
        putLE (out, (std::uint32_t) scaled (value, fullScale), bytes);
    // RIFF chunks are padded to an even length. Three mono frames at 24 bits take 9 bytes and get
    // one zero, which the data size leaves out but the RIFF size below includes.
    if (dataBytes & 1u)
        out.push_back (0);
    // The RIFF size excludes the first eight bytes, the id and the size itself, and is known only
    // now that everything is appended.
    qsp::storeLE32 (out.data() + 4, (std::uint32_t) (out.size() - 8));

    ReplacingFile file (path);
    if (file.stream() != nullptr)
        std::fwrite (out.data(), 1, out.size(), file.stream());
    return file.commit (error);
}

std::vector<std::uint8_t> embeddedRecordOf (const DecodedAudio& audio, bool sixteenBit)
{
    MEmbeddedRecordHeader header;
    // The format code equals the bytes each sample takes in the loop below, so the two must change
    // together.
    header.format = sixteenBit ? 2 : 4;
    header.sampleRate = audio.sampleRate;
    header.channelCount = audio.channels;
    header.frameCount = audio.frames();

    std::vector<std::uint8_t> record (MEmbeddedRecordHeader::size);
    header.encode (record.data());
    record.reserve (record.size() + audio.samples.size() * (sixteenBit ? 2 : 4));
    for (float value : audio.samples)
    {
        if (sixteenBit)
            putLE (record, (std::uint16_t) (std::int16_t) scaled (value, 32768.0), 2);
        else
        {
            // Copies the float's bit pattern without converting it, so 1.0 is stored as 00 00 80
            // 3F on any host byte order.
            std::uint32_t bits;
            std::memcpy (&bits, &value, sizeof (bits));
            putLE (record, bits, 4);
        }
    }
    return record;
}
} // namespace qse
