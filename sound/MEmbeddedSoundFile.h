// A sound stored as a record inside the instrument file. The stream belongs to
// the instrument reader, which keeps it open while any of its sounds exists; this
// object reads it by position and never moves the stream, so that sounds of one
// file can be read from several threads at once.
#pragma once

#include "sound/MEmbeddedRecord.h"
#include "sound/MSoundFile.h"

class MEmbeddedSoundFile final : public MSoundFile
{
public:
    MEmbeddedSoundFile() = default;
    ~MEmbeddedSoundFile() override = default;

    /** Reads the record header at offset in stream; path is unused. Fails for a null
        stream, a format other than 2 or 4, a channel count other than 1 or 2, a
        sample rate below 1, or frames the stream does not hold. Stays open for good. */
    bool open (const std::string& path, std::FILE* stream, std::int64_t offset) override;
    /** The same for a record whose header the caller has read at offset in a stream
        of streamBytes bytes: neither is read again, the same checks apply. */
    bool openRecord (std::FILE* stream, std::int64_t offset, const MEmbeddedRecordHeader& known, std::int64_t streamBytes);
    void reopen() override {}
    void close() override {}

    std::int64_t readFramesInt16 (std::int16_t* out, std::int64_t frames) override;
    /** Stored floats come out limited to -1 to +1, and values that are not finite as 0. */
    std::int64_t readFramesFloat (float* out, std::int64_t frames) override;
    void seekToFrame (std::int64_t frame) override;

    bool isOpen() const override { return openFlag; }
    std::int32_t getSampleRate() const override { return header.sampleRate; }
    std::int32_t getNumChannels() const override { return header.channelCount; }
    std::int64_t getNumFrames() const override { return header.frameCount; }
    std::int64_t getStorageSize() const override;
    std::int32_t getSampleFormat() const override { return header.format; }
    const std::string& getPath() const override { return name; }

    bool hasSampleChunk() const override { return false; }
    bool hasLoop() const override { return false; }
    std::int64_t getLoopStart() const override { return 0; }
    std::int64_t getLoopEnd() const override { return 0; }
    std::uint8_t getRootKey() const override { return 0; }

private:
    std::int64_t frameBytes() const noexcept { return header.channelCount * header.sampleBytes(); }
    /** Reads whole frames at the read position, never past the record's end. */
    std::int64_t readRaw (void* destination, std::int64_t frames);
    bool accept (std::FILE* source, std::int64_t offset, const MEmbeddedRecordHeader& found, std::int64_t streamBytes);

    std::FILE* stream = nullptr;
    std::int64_t recordOffset = 0;
    bool openFlag = false;
    MEmbeddedRecordHeader header;
    std::int64_t readFrame = 0; // the frame the stream stands at
};
