/*
 * Turns a SoundFont 2 file into lists of presets, instruments and sample headers, and decodes
 * stretches of its sample pool to float audio on request. open walks the RIFF chunks, holds the
 * pdta chunks in memory and notes only file offsets for the sample data, then checks record sizes
 * and zone indices before zonesOf follows them. Sample headers are built first, then instruments,
 * then presets, because each level drops zones whose target lies outside the level below.
 * readFrames opens the file again by its stored path and relies on the offsets and point count
 * that open left behind, so it needs a successful open first.
 */
#include "QseSf2Reader.h"

#include "QseImport.h"

#include "platform/QspLimits.h"
#include "platform/QspPlatform.h"
#include "platform/QspRegularFiles.h"
#include "sound/MLittleEndian.h"

#include <cstring>
#include <map>
#include <memory>

namespace qse
{
namespace sf2
{
namespace
{
// Sizes of the records as stored in the file. Fields are picked out of the raw bytes at fixed
// offsets, so the padding of the C++ structs plays no part.
constexpr std::size_t phdrBytes = 38, bagBytes = 4, modBytes = 10, genBytes = 4, instBytes = 22, shdrBytes = 46;

struct FileCloser
{
    void operator() (std::FILE* file) const { std::fclose (file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

using Bytes = std::vector<std::uint8_t>;

bool readAt (std::FILE* file, std::int64_t at, void* out, std::size_t count)
{
    return qsp::seekFile (file, at) && std::fread (out, 1, count, file) == count;
}

// The field is 20 bytes and has no terminator when the name fills it, so the string takes all 20
// bytes first and is then cut at the first zero. Trailing spaces go before the conversion to
// UTF-8.
std::string nameOf (const std::uint8_t* bytes)
{
    std::string name (reinterpret_cast<const char*> (bytes), 20);
    name.resize (std::strlen (name.c_str()));
    while (! name.empty() && name.back() == ' ')
        name.pop_back();
    return utf8FromLegacyText (name);
}

// Where a zone's generators and modulators begin. A zone ends where the next bag begins, so the
// last bag of a list serves only as an end mark.
struct Bag
{
    std::uint16_t gen, mod;
};

// The amount stays unsigned here because its meaning depends on the operator: two packed bytes for
// a range, an index for the terminal generator, a signed number for the others.
struct Gen
{
    std::uint16_t oper;
    std::uint16_t amount;
};

/** The zones of one item: bags [first, end), each with its generators. */
bool zonesOf (const std::vector<Bag>& bags, const std::vector<Gen>& gens, std::size_t first, std::size_t end,
              std::uint16_t terminal, std::optional<Zone>& global, std::vector<Zone>& zones, std::vector<int>& targets)
{
    // Bag b + 1 is read for every zone, so the caller must have checked that end is a valid bag
    // index, not merely the list's size. Generator indices are not checked here either; bagsOf has
    // done that.
    for (std::size_t b = first; b < end; ++b)
    {
        Zone zone;
        std::optional<int> target;
        // Cannot be negative, since bagsOf refuses indices that decrease. Modulators are only
        // counted, not read.
        zone.modulators = bags[b + 1].mod - bags[b].mod;
        for (std::size_t g = bags[b].gen; g < bags[b + 1].gen; ++g)
        {
            const auto& gen = gens[g];
            // The terminal generator names the zone's target and closes the zone; generators after
            // it are ignored.
            if (gen.oper == terminal)
            {
                target = gen.amount;
                break;
            }
            // The low byte is the lower bound and the high byte the upper one: an amount of 0x7F3C
            // gives keys 60 to 127.
            if (gen.oper == keyRange)
                zone.keys = std::make_pair (gen.amount & 0xFF, gen.amount >> 8);
            else if (gen.oper == velRange)
                zone.velocities = std::make_pair (gen.amount & 0xFF, gen.amount >> 8);
            else if (gen.oper < generatorCount)
                zone.values[gen.oper] = (std::int16_t) gen.amount;
        }
        // Only a zone with a target is listed, and zones and targets grow together so that their
        // indices match. A zone without one becomes the global zone if it is the first of several;
        // anywhere else, or standing alone, it is dropped.
        if (target)
        {
            zones.push_back (zone);
            targets.push_back (*target);
        }
        else if (b == first && end - first > 1)
            global = zone;
    }
    return true;
}
} // namespace

bool File::open (const std::string& filePath, std::string& error)
{
    path = filePath;
    const FilePtr file (qsp::openRegularFile (path));
    if (file == nullptr)
        return (error = "cannot read \"" + path + "\""), false;
    const std::int64_t fileBytes = qsp::fileSize (file.get());
    std::uint8_t header[12];
    if (! readAt (file.get(), 0, header, 12) || std::memcmp (header, "RIFF", 4) != 0 || std::memcmp (header + 8, "sfbk", 4) != 0)
        return (error = "\"" + path + "\" is not a SoundFont 2 file"), false;

    // Chunks of the pdta list by their id; if an id occurs twice, the later chunk replaces the
    // earlier one.
    std::map<std::string, Bytes> hydra;
    std::int64_t smplBytes = 0, sm24Bytes = 0;
    // Without a readable ifil chunk the version counts as 2.1, which leaves the 24-bit low bytes
    // unused.
    int major = 2, minor = 1;
    // Walk the three lists and their sub-chunks.
    for (std::int64_t at = 12; at + 8 <= fileBytes;)
    {
        std::uint8_t chunk[12];
        if (! readAt (file.get(), at, chunk, 8))
            break;
        // Sizes are 32-bit but positions are 64-bit, so adding a huge size cannot wrap around and
        // send the walk backwards.
        const std::uint32_t size = qsp::loadLE32 (chunk + 4);
        const std::int64_t body = at + 8;
        if (std::memcmp (chunk, "LIST", 4) == 0 && size >= 4 && readAt (file.get(), body, chunk + 8, 4))
        {
            const std::string list (reinterpret_cast<char*> (chunk + 8), 4);
            for (std::int64_t sub = body + 4; sub + 8 <= std::min<std::int64_t> (body + size, fileBytes);)
            {
                std::uint8_t subHeader[8];
                if (! readAt (file.get(), sub, subHeader, 8))
                    break;
                const std::string id (reinterpret_cast<char*> (subHeader), 4);
                const std::uint32_t subSize = qsp::loadLE32 (subHeader + 4);
                const std::int64_t subBody = sub + 8;
                // A sub-chunk running past the end of the file fails the import here, before its
                // offset is noted or its data read.
                if (subBody + subSize > fileBytes)
                    return (error = "\"" + path + "\" is cut short inside its " + id + " chunk"), false;
                if (list == "sdta" && id == "smpl")
                    smplOffset = subBody, smplBytes = subSize;
                else if (list == "sdta" && id == "sm24")
                    sm24Offset = subBody, sm24Bytes = subSize;
                else if (list == "INFO" && id == "ifil" && subSize >= 4)
                {
                    std::uint8_t version[4];
                    if (readAt (file.get(), subBody, version, 4))
                        major = qsp::loadLE16 (version), minor = qsp::loadLE16 (version + 2);
                }
                else if (list == "pdta")
                {
                    // Tested before the buffer is allocated, so that a corrupt size cannot ask for
                    // gigabytes of memory.
                    if (subSize > qsp::limits::maxSf2HydraBytes)
                        return (error = "\"" + path + "\" has an impossible " + id + " chunk"), false;
                    Bytes bytes (subSize);
                    if (! readAt (file.get(), subBody, bytes.data(), subSize))
                        return (error = "cannot read \"" + path + "\""), false;
                    hydra[id] = std::move (bytes);
                }
                // RIFF pads odd chunks to an even length, and the size field leaves the pad byte
                // out: a chunk of 5 bytes takes up 6.
                sub = subBody + subSize + (subSize & 1u);
            }
        }
        at = body + size + (size & 1u);
    }

    if (smplOffset < 0)
        return (error = "\"" + path + "\" holds no sample data"), false;
    points = (std::uint32_t) std::min<std::int64_t> (smplBytes / 2, 0xFFFFFFFFu);
    // The low bytes count only when they match the sample pool, from version 2.04.
    if (sm24Offset >= 0 && ! ((major > 2 || (major == 2 && minor >= 4)) && (sm24Bytes == (points + 1) / 2 * 2 || sm24Bytes == points)))
        sm24Offset = -1;

    // Gives null for a chunk that is absent, is not a whole number of records, or has fewer
    // records than needed, so one test below covers all nine chunks.
    const auto records = [&] (const char* id, std::size_t recordBytes, std::size_t minimum) -> const Bytes*
    {
        const auto it = hydra.find (id);
        if (it == hydra.end() || it->second.size() % recordBytes != 0 || it->second.size() / recordBytes < minimum)
            return nullptr;
        return &it->second;
    };
    // Presets and instruments need two records: the last one is a terminator whose bag index marks
    // the end of the last real item.
    const auto* phdr = records ("phdr", phdrBytes, 2);
    const auto* pbag = records ("pbag", bagBytes, 1);
    const auto* pgen = records ("pgen", genBytes, 1);
    const auto* pmod = records ("pmod", modBytes, 1);
    const auto* inst = records ("inst", instBytes, 2);
    const auto* ibag = records ("ibag", bagBytes, 1);
    const auto* igen = records ("igen", genBytes, 1);
    const auto* imod = records ("imod", modBytes, 1);
    const auto* shdr = records ("shdr", shdrBytes, 1);
    if (! phdr || ! pbag || ! pgen || ! pmod || ! inst || ! ibag || ! igen || ! imod || ! shdr)
        return (error = "\"" + path + "\" lacks a preset, instrument or sample chunk, or one has a broken size"), false;

    // Checks that the indices never decrease and stay within their lists, which lets zonesOf index
    // without checks of its own. An index equal to the count is allowed, as the closing bag points
    // one past the last entry.
    const auto bagsOf = [] (const Bytes& bytes, std::size_t genCount, std::size_t modCount, std::vector<Bag>& bags)
    {
        for (std::size_t i = 0; i < bytes.size(); i += bagBytes)
            bags.push_back ({ qsp::loadLE16 (bytes.data() + i), qsp::loadLE16 (bytes.data() + i + 2) });
        for (std::size_t i = 0; i < bags.size(); ++i)
            if (bags[i].gen > genCount || bags[i].mod > modCount || (i > 0 && (bags[i].gen < bags[i - 1].gen || bags[i].mod < bags[i - 1].mod)))
                return false;
        return true;
    };
    const auto gensOf = [] (const Bytes& bytes, std::vector<Gen>& gens)
    {
        for (std::size_t i = 0; i < bytes.size(); i += genBytes)
            gens.push_back ({ qsp::loadLE16 (bytes.data() + i), qsp::loadLE16 (bytes.data() + i + 2) });
    };
    std::vector<Bag> presetBags, instrumentBags;
    std::vector<Gen> presetGens, instrumentGens;
    gensOf (*pgen, presetGens);
    gensOf (*igen, instrumentGens);
    if (! bagsOf (*pbag, presetGens.size(), pmod->size() / modBytes, presetBags)
        || ! bagsOf (*ibag, instrumentGens.size(), imod->size() / modBytes, instrumentBags))
        return (error = "\"" + path + "\" has zone indices that run backwards or past their lists"), false;

    for (std::size_t i = 0; i + shdrBytes <= shdr->size(); i += shdrBytes)
    {
        const auto* r = shdr->data() + i;
        SampleHeader h;
        h.name = nameOf (r);
        h.start = qsp::loadLE32 (r + 20);
        h.end = qsp::loadLE32 (r + 24);
        h.loopStart = qsp::loadLE32 (r + 28);
        h.loopEnd = qsp::loadLE32 (r + 32);
        h.sampleRate = qsp::loadLE32 (r + 36);
        h.originalPitch = r[40];
        // A signed byte: 0xFB means -5.
        h.pitchCorrection = (std::int8_t) r[41];
        h.link = qsp::loadLE16 (r + 42);
        h.type = qsp::loadLE16 (r + 44);
        sampleList.push_back (h);
    }
    // The closing record goes before the instruments are read, so a zone pointing at it is dropped
    // like one with an index out of range.
    if (! sampleList.empty())
        sampleList.pop_back(); // "EOS"

    // The terminator is left out of the count but stays in the data, so reading the following
    // record's bag index below stays inside the chunk.
    const std::size_t instrumentCount = inst->size() / instBytes - 1;
    for (std::size_t i = 0; i < instrumentCount; ++i)
    {
        const auto* r = inst->data() + i * instBytes;
        const std::size_t first = qsp::loadLE16 (r + 20), end = qsp::loadLE16 (r + 20 + instBytes);
        if (end < first || end >= instrumentBags.size())
            return (error = "\"" + path + "\" has instrument zones outside its zone list"), false;
        Instrument item;
        item.name = nameOf (r);
        std::vector<int> sampleIds;
        zonesOf (instrumentBags, instrumentGens, first, end, sampleID, item.global, item.zones, sampleIds);
        // Zones naming no sample header are dropped.
        std::vector<Zone> kept;
        for (std::size_t z = 0; z < item.zones.size(); ++z)
            if (sampleIds[z] >= 0 && (std::size_t) sampleIds[z] < sampleList.size())
            {
                // zonesOf stops at the terminal generator without storing it, so the index is put
                // in here. It is held as a signed 16-bit number: 40000 reads back as -25536 until
                // cast to std::uint16_t.
                item.zones[z].values[sampleID] = (std::int16_t) sampleIds[z];
                kept.push_back (item.zones[z]);
            }
        item.zones = std::move (kept);
        // Added even when no zone was kept, since preset zones refer to instruments by their
        // position in the file.
        instrumentList.push_back (std::move (item));
    }

    const std::size_t presetCount = phdr->size() / phdrBytes - 1;
    for (std::size_t i = 0; i < presetCount; ++i)
    {
        const auto* r = phdr->data() + i * phdrBytes;
        const std::size_t first = qsp::loadLE16 (r + 24), end = qsp::loadLE16 (r + 24 + phdrBytes);
        if (end < first || end >= presetBags.size())
            return (error = "\"" + path + "\" has preset zones outside its zone list"), false;
        Preset preset;
        preset.name = nameOf (r);
        preset.preset = qsp::loadLE16 (r + 20);
        preset.bank = qsp::loadLE16 (r + 22);
        std::vector<int> instruments;
        zonesOf (presetBags, presetGens, first, end, instrument, preset.global, preset.zones, instruments);
        std::vector<Zone> kept;
        for (std::size_t z = 0; z < preset.zones.size(); ++z)
            if (instruments[z] >= 0 && (std::size_t) instruments[z] < instrumentList.size())
            {
                preset.zones[z].values[instrument] = (std::int16_t) instruments[z];
                kept.push_back (preset.zones[z]);
            }
        preset.zones = std::move (kept);
        presetList.push_back (std::move (preset));
    }
    return true;
}

bool File::readFrames (std::uint32_t first, std::uint32_t end, std::optional<std::uint32_t> rightFirst, int sampleRate,
                       DecodedAudio& audio, std::string& error) const
{
    // The right channel's check subtracts instead of adding, because start plus length could wrap
    // in 32 bits. With 1000 points and 300 frames, a right start of 700 passes and 701 fails.
    if (end <= first || end > points || (rightFirst && (*rightFirst > points || points - *rightFirst < end - first)))
        return (error = "sample frames outside the sample data"), false;
    const FilePtr file (qsp::openRegularFile (path));
    if (file == nullptr)
        return (error = "cannot read \"" + path + "\""), false;

    const std::uint32_t frames = end - first;
    audio = {};
    audio.sampleRate = sampleRate;
    audio.channels = rightFirst ? 2 : 1;
    audio.bitsPerSample = sm24Offset >= 0 ? 24 : 16;
    audio.samples.assign ((std::size_t) frames * (std::size_t) audio.channels, 0.0f);

    for (int channel = 0; channel < audio.channels; ++channel)
    {
        // Each channel is a separate run in the pool; both have the same length and are
        // interleaved in the output.
        const std::uint32_t from = channel == 0 ? first : *rightFirst;
        std::vector<std::uint8_t> high ((std::size_t) frames * 2), low;
        if (! readAt (file.get(), smplOffset + 2 * (std::int64_t) from, high.data(), high.size()))
            return (error = "cannot read the sample data of \"" + path + "\""), false;
        if (sm24Offset >= 0)
        {
            // The low bytes lie one to a point, so the offset is not doubled as it is for the
            // 16-bit data. If they cannot be read, the channel falls back to 16 bits instead of
            // failing.
            low.resize (frames);
            if (! readAt (file.get(), sm24Offset + from, low.data(), low.size()))
                low.clear();
        }
        for (std::uint32_t i = 0; i < frames; ++i)
        {
            const auto value = (std::int16_t) qsp::loadLE16 (high.data() + 2 * i);
            // The low byte extends the 16-bit value to 24 bits. A value of 16384 with low byte 128
            // becomes 4194432, or about 0.500015 of full scale, against exactly 0.5 without it.
            const float sample = low.empty() ? (float) value / 32768.0f
                                             : (float) (((std::int32_t) value << 8) | low[i]) / 8388608.0f;
            audio.samples[(std::size_t) i * (std::size_t) audio.channels + (std::size_t) channel] = sample;
        }
    }
    return true;
}
} // namespace sf2
} // namespace qse
