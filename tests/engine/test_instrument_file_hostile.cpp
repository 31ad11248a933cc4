// Instrument files that break off or hold impossible counts and sizes: every one
// fails to load with the model cleared, without crashing, hanging or allocating
// for data the file does not hold.
#include "support/EngineFixture.h"
#include "support/QseFixture.h"
#include "support/TempFolder.h"
#include "support/WavFixture.h"

#include "engine/MInstrument.h"
#include "engine/MInstrumentTestAccess.h"
#include "sound/MLittleEndian.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

using namespace qsptest;

namespace
{
// Small texts so that offsets into the file are easy to follow.
qse::InstrumentEntry fixtureInstrument (bool embedded)
{
    // Starts from the shared small instrument and gives the texts, the image and the list known
    // lengths, because Offsets adds those lengths up. The layout text stays the one
    // smallInstrument brings. Change any of them and the constants in Offsets must follow.
    auto instrument = smallInstrument (embedded);
    instrument.name = "N";
    instrument.vendor = "V";
    instrument.comment = "C";
    instrument.image = { 1, 2, 3 };
    instrument.list = { "L" };
    instrument.params.diskStreamingSetting = 1; // preloads, the more involved path
    auto group = qse::newGroup ("G");
    // Two samples named alike share one stored record, so the embedded fixture covers a stored
    // record, a shared one and a sample without a name. The referenced one names a.wav twice with
    // 50 frames, the length of the WAV that the prefix test writes.
    if (embedded)
        group.samples = { recordSample ("s", 4), recordSample ("s", 4), recordSample ("", 4) };
    else
        group.samples = { namedSample ("a.wav", 50), namedSample ("a.wav", 50) };
    // The group is copied in, so its samples have to be in place by now.
    instrument.groups.push_back (group);
    return instrument;
}

/** Where the counts and sizes of the fixture lie in its file. */
struct Offsets
{
    // Nine bytes come before the first text, then two one-letter texts with their zero bytes (2 +
    // 2) and the whole parameter block. A third such text follows, which is why the image size
    // lies 2 bytes further on.
    static constexpr size_t header = 4 + 4 + 1 + 2 + 2 + sizeof (MInstrumentParams);
    static constexpr size_t imageSize = header + 2;
    // Skips the 4-byte image size, the 3 image bytes and the layout text. The sizeof of the
    // literal is 10, since it counts the closing zero byte, which the file stores as well.
    static constexpr size_t listCount = imageSize + 4 + 3 + sizeof ("<player/>");
    static constexpr size_t groupCount = listCount + 4 + 2;
    // After the group count come the first group's name (2 bytes) and its parameter block, and
    // only then its sample count.
    static constexpr size_t sampleCount = groupCount + 4 + 2 + sizeof (MGroupParams);
    // The record begins after the sample count and the first sample's name, "s" with its zero
    // byte.
    static constexpr size_t firstRecord = sampleCount + 4 + 2;
    static constexpr size_t recordChannels = firstRecord + 8;
    // This 8-byte field ends the record's 24-byte header, so the sound data start at firstRecord +
    // 24.
    static constexpr size_t recordFrames = firstRecord + 16;
};

// Both answers are kept because neither implies the other: a file that stores no groups can load
// and still count as cleared.
struct Loaded
{
    bool result;
    bool cleared;
};

Loaded loadFile (MInstrument& instrument, const std::string& path)
{
    const bool result = instrument.load (path);
    const bool cleared = instrument.groupCount() == 0 && testAccess (instrument).activeGroups().empty()
                      && instrument.currentGroup() == nullptr && testAccess (instrument).instrumentFile() == nullptr;
    return { result, cleared };
}

// Files are changed in place rather than rewritten: rewriting a file through
// truncation makes the file system flush it each time, which slows the sweeps down.
void patch (const std::string& path, size_t offset, uint64_t value, int size)
{
    // The mode "r+b" opens an existing file for update without emptying it, and fails if the file
    // is missing.
    std::FILE* file = std::fopen (path.c_str(), "r+b");
    // In a helper, ASSERT leaves only the helper; the calling test goes on.
    ASSERT_NE (file, nullptr);
    uint8_t bytes[8];
    // Writes the lowest byte first, whatever the byte order of the machine: 2 in a 4-byte field
    // becomes 02 00 00 00. The size must not exceed the 8 bytes of the buffer.
    for (int i = 0; i < size; ++i)
        bytes[i] = (uint8_t) (value >> (8 * i));
    std::fseek (file, (long) offset, SEEK_SET);
    std::fwrite (bytes, 1, (size_t) size, file);
    std::fclose (file);
}

uint64_t valueAt (const Bytes& bytes, size_t offset, int size)
{
    // Any size other than 8 is read as 4 bytes, so this suits only the counts and sizes, not
    // single bytes. The caller must make sure that the whole field lies within bytes.
    return size == 8 ? qsp::loadLE64 (&bytes[offset]) : qsp::loadLE32 (&bytes[offset]);
}
} // namespace

// Guards the other tests: were an offset wrong, a patch would hit some other byte and the load
// might fail for an unrelated reason. Each field is checked against the number the embedded
// fixture must yield, such as 3 image bytes and 4 frames in the first record.
TEST (InstrumentFileHostile, TheFixtureIsWhatTheOffsetsSay)
{
    TempFolder folder;
    const auto bytes = readBytes (writeQse (folder.pathOf ("i.qse"), fixtureInstrument (true)));
    EXPECT_EQ (qsp::loadLE32 (&bytes[Offsets::imageSize]), 3u);
    EXPECT_EQ (qsp::loadLE32 (&bytes[Offsets::listCount]), 1u);
    EXPECT_EQ (qsp::loadLE32 (&bytes[Offsets::groupCount]), 1u);
    EXPECT_EQ (qsp::loadLE32 (&bytes[Offsets::sampleCount]), 3u);
    EXPECT_EQ (qsp::loadLE32 (&bytes[Offsets::recordChannels]), 1u);
    EXPECT_EQ (qsp::loadLE64 (&bytes[Offsets::recordFrames]), 4u);
}

// Shortens the file byte by byte, from one byte less than the whole down to an empty file, for
// both kinds of instrument. One MInstrument serves all lengths of a kind, so the first cut has to
// clear the model that the whole file filled.
TEST (InstrumentFileHostile, EveryPrefixOfAValidFileFailsCleanly)
{
    TempFolder folder;
    folder.write ("a.wav", makeWav (WavSpec (16, 1, sineSamples (50, 1, 0.01))));

    for (const bool embedded : { true, false })
    {
        SCOPED_TRACE (embedded ? "embedded" : "referenced");
        const auto path = writeQse (folder.pathOf ("i.qse"), fixtureInstrument (embedded));
        const auto size = std::filesystem::file_size (path);
        MInstrument instrument;
        // The whole file must load first, or the failures below would prove nothing about the
        // missing bytes.
        ASSERT_TRUE (loadFile (instrument, path).result);
        ASSERT_EQ (instrument.groupAt (0)->sampleCount(), embedded ? 3 : 2);

        // The comparison comes before the decrement, so the body sees size - 1 down to 0. The type
        // is unsigned, so a condition such as length >= 0 would never end the loop.
        for (auto length = size; length-- > 0;)
        {
            // The file only ever shrinks here, so the bytes that remain are those of the valid
            // file.
            std::filesystem::resize_file (path, length);
            const auto loaded = loadFile (instrument, path);
            if (loaded.result || ! loaded.cleared)
                ADD_FAILURE() << "a prefix of " << length << " of " << size << " bytes "
                              << (loaded.result ? "loaded" : "left groups behind");
            else if (const auto& reason = instrument.lastLoadFailure(); reason.find (" at byte ") == std::string::npos
                                                                      || reason.find (": expected ") == std::string::npos)
                ADD_FAILURE() << "a prefix of " << length << " bytes fails without a reason: '" << reason << "'";
        }
    }
}

// Puts one bad value at a time into an otherwise valid file. The load must fail, the model must be
// empty, and the reason must name the part, its offset and the value found.
TEST (InstrumentFileHostile, ImpossibleCountsAndSizesFailCleanly)
{
    // The reason names the part and where it begins (the end of the file: size_t
    // max), and says what was found.
    constexpr size_t atEnd = std::numeric_limits<size_t>::max();
    struct Case
    {
        const char* what;
        size_t offset;
        uint64_t value;
        int size;
        const char* part;
        // The place the reason must name, which need not be the patched field: a bad channel count
        // at firstRecord + 8 is reported for the record as a whole, at firstRecord.
        size_t partOffset;
        const char* found;
    };
    // In a 4-byte count 0xFFFFFFFF reads as -1 and 0x7FFFFFFF as the largest positive value. Two
    // groups pass as a count and fail only at the missing name, while four samples are already
    // refused at the count. With one channel of 2-byte values, 2^62 frames would need 2^63 bytes,
    // one more than a signed 64-bit size can hold. 100000 frames need 200000 bytes, a size that
    // can be computed but that the file does not have.
    const Case cases[] = {
        { "negative image size", Offsets::imageSize, 0xFFFFFFFF, 4, "image size", Offsets::imageSize, "found -1" },
        { "image larger than the file", Offsets::imageSize, 0x7FFFFFFF, 4, "image size", Offsets::imageSize, "found 2147483647" },
        { "negative list count", Offsets::listCount, 0xFFFFFFFF, 4, "list count", Offsets::listCount, "found -1" },
        { "list longer than the file", Offsets::listCount, 0x7FFFFFFF, 4, "list count", Offsets::listCount, "found 2147483647" },
        { "negative group count", Offsets::groupCount, 0xFFFFFFFF, 4, "group count", Offsets::groupCount, "found -1" },
        { "more groups than the file could hold", Offsets::groupCount, 0x7FFFFFFF, 4, "group count", Offsets::groupCount,
          "found 2147483647" },
        { "one group more than stored", Offsets::groupCount, 2, 4, "group 1: name", atEnd, "but the file ends first" },
        { "negative sample count", Offsets::sampleCount, 0xFFFFFFFF, 4, "group 0: sample count", Offsets::sampleCount, "found -1" },
        { "more samples than the file could hold", Offsets::sampleCount, 0x7FFFFFFF, 4, "group 0: sample count",
          Offsets::sampleCount, "found 2147483647" },
        { "one sample more than stored", Offsets::sampleCount, 4, 4, "group 0: sample count", Offsets::sampleCount, "found 4" },
        { "negative channel count", Offsets::recordChannels, 0xFFFFFFFF, 4, "group 0, sample 0: sound record",
          Offsets::firstRecord, "found -1 channels" },
        { "record of huge channel count", Offsets::recordChannels, 0x7FFFFFFF, 4, "group 0, sample 0: sound record data",
          Offsets::firstRecord + 24, "bytes remain" },
        { "negative frame count", Offsets::recordFrames, ~uint64_t { 0 }, 8, "group 0, sample 0: sound record",
          Offsets::firstRecord, "and -1 frames" },
        { "frame count that overflows the record size", Offsets::recordFrames, uint64_t { 1 } << 62, 8,
          "group 0, sample 0: sound record", Offsets::firstRecord, "and 4611686018427387904 frames" },
        { "record longer than the file", Offsets::recordFrames, 100000, 8, "group 0, sample 0: sound record data",
          Offsets::firstRecord + 24, "bytes remain" },
    };

    TempFolder folder;
    const auto path = writeQse (folder.pathOf ("i.qse"), fixtureInstrument (true));
    const auto whole = readBytes (path);
    MInstrument instrument;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        patch (path, c.offset, c.value, c.size);
        const auto loaded = loadFile (instrument, path);
        EXPECT_FALSE (loaded.result);
        EXPECT_TRUE (loaded.cleared);
        const auto& reason = instrument.lastLoadFailure();
        // Builds the opening words of the reason. A part that is missing altogether is reported at
        // the end of the file, and that offset is known only once the file has been written.
        const auto where = std::string (c.part) + " at byte "
                         + std::to_string (c.partOffset == atEnd ? whole.size() : c.partOffset) + ": expected ";
        // With position 0, rfind matches only at the very start, so the reason must begin with the
        // part and not merely mention it somewhere.
        EXPECT_EQ (reason.rfind (where, 0), 0u) << reason;
        EXPECT_NE (reason.find (c.found), std::string::npos) << reason;
        // Puts the original value back, so that the next case again differs from the valid file in
        // one field only.
        patch (path, c.offset, valueAt (whole, c.offset, c.size), c.size);
    }
}

// Tries every single-bit change of the six fields, 5 * 32 + 64 = 224 loads through one instrument.
// Success is allowed here; only a failed load that leaves something behind counts as an error.
TEST (InstrumentFileHostile, FlippedBitsInCountsAndSizesNeverLeaveAHalfReadInstrument)
{
    struct Field
    {
        size_t offset;
        int size;
    };
    const Field fields[] = {
        { Offsets::imageSize, 4 },   { Offsets::listCount, 4 },      { Offsets::groupCount, 4 },
        { Offsets::sampleCount, 4 }, { Offsets::recordChannels, 4 }, { Offsets::recordFrames, 8 },
    };

    TempFolder folder;
    const auto path = writeQse (folder.pathOf ("i.qse"), fixtureInstrument (true));
    const auto whole = readBytes (path);
    MInstrument instrument;
    for (const auto& field : fields)
    {
        const uint64_t original = valueAt (whole, field.offset, field.size);
        for (int bit = 0; bit < field.size * 8; ++bit)
        {
            // Each flip starts from the original value, so the bits do not pile up: a group count
            // of 1 becomes 0 with bit 0 and 3 with bit 1. The 1 must be 64 bits wide because bit
            // runs up to 63 for the frame count.
            patch (path, field.offset, original ^ (uint64_t { 1 } << bit), field.size);
            const auto loaded = loadFile (instrument, path);
            // A flip may leave a readable file (no groups, say); a failure must clear.
            if (! loaded.result && ! loaded.cleared)
                ADD_FAILURE() << "bit " << bit << " of the field at " << field.offset << " left groups behind";
        }
        patch (path, field.offset, original, field.size);
    }
}

// The limit of 1024 bytes includes the zero byte, so a name of 1023 letters is the longest that
// loads. Both sides of that border are tried, with load and with peekHeader.
TEST (InstrumentFileHostile, StringsLongerThanTheirLimitFail)
{
    struct Case
    {
        const char* what;
        bool dropTerminator;
    };
    const Case cases[] = {
        { "1023 bytes and the terminator", false },
        { "no terminator within 1024 bytes", true },
    };

    TempFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto description = fixtureInstrument (true);
        description.name = std::string (1023, 'n');
        // A colour other than 0, so that the answer of peekHeader for a readable header differs
        // from the 0 expected for a broken one.
        description.params.panelColour = 0xFF102030u;
        const auto path = writeQse (folder.pathOf (c.dropTerminator ? "long.qse" : "max.qse"), description);
        // The name starts at byte 9, so its zero byte lies at 9 + 1023 = 1032. With an x in its
        // place, the 1024 bytes from byte 9 on hold no zero at all.
        if (c.dropTerminator)
            patch (path, 9 + 1023, 'x', 1);

        MInstrument instrument;
        const auto loaded = loadFile (instrument, path);
        EXPECT_EQ (loaded.result, ! c.dropTerminator);
        EXPECT_EQ (loaded.cleared, c.dropTerminator);
        // After a load that worked, the reason must be empty.
        EXPECT_EQ (instrument.lastLoadFailure(),
                   c.dropTerminator ? "instrument name at byte 9: expected a text ended by a zero byte within 1024 bytes, but none comes in time" : "");
        // The marker text shows whether a failed peekHeader leaves the caller's string alone.
        std::string peeked = "unchanged";
        EXPECT_EQ (instrument.peekHeader (path, peeked, 0), c.dropTerminator ? 0 : (int32_t) 0xFF102030u);
        EXPECT_EQ (peeked, c.dropTerminator ? "unchanged" : description.name);
    }
}

TEST (InstrumentFileHostile, FloatsThatAreNoNumbersLoadAsZero)
{
    // Found by fuzzing: a stored delay mix that was not a number made the whole output NaN.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    auto description = fixtureInstrument (true);
    auto& p = description.params;
    p.delayOn = p.chorusOn = p.reverbOn = p.distortionOn = 1;
    p.filterType = 1;
    p.delayMix = nan;
    p.gainDb = inf;
    p.reverbMix = -inf;
    p.chorusMix = 0.25f;
    auto& group = description.groups.front();
    group.params.active = 1;
    group.params.gainDb = nan;
    group.params.pan = -inf;
    for (auto& sample : group.samples)
    {
        sample.params.gainDb = nan;
        sample.params.releaseMs = inf;
        sample.params.fineTuneCents = nan;
        sample.params.pan = 0.5f;
    }

    TempFolder folder;
    MInstrument instrument;
    ASSERT_TRUE (instrument.load (writeQse (folder.pathOf ("nan.qse"), description)));
    EXPECT_EQ (instrument.parameters().delayMix, 0.0f);
    EXPECT_EQ (instrument.parameters().gainDb, 0.0f);
    EXPECT_EQ (instrument.parameters().reverbMix, 0.0f);
    EXPECT_EQ (instrument.parameters().chorusMix, 0.25f);
    const auto& loadedGroup = *instrument.groupAt (0);
    EXPECT_EQ (loadedGroup.params.gainDb, 0.0f);
    EXPECT_EQ (loadedGroup.params.pan, 0.0f);
    ASSERT_EQ (loadedGroup.sampleCount(), 3);
    for (const auto& sample : loadedGroup.samples)
    {
        EXPECT_EQ (sample->params.gainDb, 0.0f);
        EXPECT_EQ (sample->params.releaseMs, 0.0f);
        EXPECT_EQ (sample->params.fineTuneCents, 0.0f);
        EXPECT_EQ (sample->params.pan, 0.5f);
    }

    instrument.addEvent (0x90, 0, 60, 100, 0);
    for (const auto& channel : render (instrument, 2048))
        for (const float value : channel)
            ASSERT_TRUE (std::isfinite (value));
}
