// The one interface through which samples read their audio, whatever holds it: a
// WAV file on disk or a record inside the instrument file. Frames are interleaved;
// floats span -1 to +1, 16-bit values -32768 to 32767.
//
// Not thread-safe: each object is used by one thread at a time (the loader, or the
// streaming thread under the voice's lock). Different objects may be read from
// different threads at once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class MSoundFile
{
public:
    // The virtual operations are declared in their fixed slot order.
    virtual ~MSoundFile();

    /** Opens the sound: a WAV file uses path, an embedded record uses stream and offset. */
    virtual bool open (const std::string& path, std::FILE* stream, std::int64_t offset) = 0;
    /** Opens a closed sound again from what open was given. */
    virtual void reopen() = 0;
    virtual void close() = 0;

    /** Writes the sound as an embedded record of the given format (2: 16-bit, 4: float)
        at the stream's position; any other format writes the header only. */
    virtual void writeRecord (std::FILE* stream, std::int32_t format);

    /** Read from the current position into out (frames x channels values); the
        result is the number of whole frames delivered. Callers seek first and never
        ask for frames beyond getNumFrames(). */
    virtual std::int64_t readFramesInt16 (std::int16_t* out, std::int64_t frames) = 0;
    virtual std::int64_t readFramesFloat (float* out, std::int64_t frames) = 0;
    virtual void seekToFrame (std::int64_t frame) = 0;

    virtual bool isOpen() const = 0;
    virtual std::int32_t getSampleRate() const = 0;
    virtual std::int32_t getNumChannels() const = 0;
    virtual std::int64_t getNumFrames() const = 0;
    virtual std::int64_t getStorageSize() const = 0;
    /** Bytes per sample of a WAV file (1 to 4), the format (2 or 4) of a record. */
    virtual std::int32_t getSampleFormat() const = 0;
    virtual const std::string& getPath() const = 0;
    /** The path's text after its last separator; a path without one leaves the
        previous name. */
    virtual const std::string& getFileName();

    virtual bool hasSampleChunk() const = 0;
    virtual bool hasLoop() const = 0;
    /** Loop frames as the file stores them, not checked against the frame count. */
    virtual std::int64_t getLoopStart() const = 0;
    virtual std::int64_t getLoopEnd() const = 0;
    virtual std::uint8_t getRootKey() const = 0;

protected:
    MSoundFile() = default;
    MSoundFile (const MSoundFile&) = delete;
    MSoundFile& operator= (const MSoundFile&) = delete;

    std::string name;
};
