// A RIFF/WAVE file on disk: 8-, 16-, 24- or 32-bit integer PCM or 32-bit float
// (plain or in the extensible format), mono or stereo, with the loop and root key of its "smpl" chunk. The file is held open only
// between open (or reopen) and close; what the chunk walk learnt survives a close.
#pragma once

#include "sound/MSoundFile.h"
#include "sound/MWaveChunks.h"
#include "platform/QspRegularFiles.h"

#include <atomic>
#include <memory>

/** How many MWaveFile objects hold their file open, across the whole process. */
extern std::atomic<int> openWaveFileCount;

class MWaveFile final : public MSoundFile
{
public:
    MWaveFile() = default;
    ~MWaveFile() override;

    /** Opens the file at path and walks its chunks; stream and offset are unused.
        Once a file has opened, a later open of the same path fails when it finds
        another channel count or sample width (buffers sized from the first walk
        stay valid) or another file, or the file changed (its frames would not be
        this sound's). Only regular files open. */
    bool open (const std::string& path, std::FILE* stream, std::int64_t offset) override;
    void reopen() override;
    void close() override;

    std::int64_t readFramesInt16 (std::int16_t* out, std::int64_t frames) override;
    std::int64_t readFramesFloat (float* out, std::int64_t frames) override;
    void seekToFrame (std::int64_t frame) override;
    /** Hints that the chunk headers and frames from frame on will be read soon. */
    void adviseWillRead (std::int64_t frame, std::int64_t frames) const;

    bool isOpen() const override { return openFlag; }
    std::int32_t getSampleRate() const override { return facts.sampleRate; }
    std::int32_t getNumChannels() const override { return facts.channelCount; }
    std::int64_t getNumFrames() const override { return facts.frameCount; }
    std::int64_t getStorageSize() const override { return (std::int64_t) facts.riffSize; }
    std::int32_t getSampleFormat() const override { return facts.bytesPerSample; }
    const std::string& getPath() const override { return path; }

    bool hasSampleChunk() const override { return facts.hasSampleChunk; }
    bool hasLoop() const override { return facts.hasLoop; }
    std::int64_t getLoopStart() const override { return facts.loopStart; }
    std::int64_t getLoopEnd() const override { return facts.loopEnd; }
    std::uint8_t getRootKey() const override { return facts.rootKey; }

private:
    /** Reads whole frames of raw data at the read position, never past the data
        chunk; returns how many arrived. */
    std::int64_t readRaw (void* destination, std::int64_t frames);
    std::int64_t framesPerPiece() const;

    /** What an open reads first: the chunk headers of most files and the frames after them. */
    static constexpr std::int64_t headReadBytes = 4096;

    std::FILE* file = nullptr;
    /** The file's first headBytes bytes, held while it is open. */
    std::unique_ptr<std::uint8_t[]> head;
    std::int64_t headBytes = 0;
    MWaveFacts facts;
    bool openFlag = false;
    bool layoutKnown = false;
    qsp::FileIdentity identity;
    bool identityKnown = false;
    std::int64_t readFrame = 0; // the frame the stream stands at
    std::string path;
};
