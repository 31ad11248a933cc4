// Reads a stream front to back while knowing how many bytes remain in it, so that
// no count, size or string taken from outside input can reach past its end or
// make the reader allocate more than the stream holds. Reads that name the part
// they read record, when they fail, why: the part, where it begins, and what was
// expected there; the first such problem is kept. The stream is read by position
// through a window of its own (seeks cost nothing, and the stream's position is
// neither used nor moved once constructed), so other threads may read the same
// file by position meanwhile.
#pragma once

#include "engine/MReadProblem.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class MBoundedReader
{
public:
    /** Reads from the stream's current position; the stream stays the caller's. */
    explicit MBoundedReader (std::FILE* stream);

    std::int64_t position() const { return offset; }
    std::int64_t remaining() const { return size - offset; }
    /** The stream's length in bytes when the reader was made. */
    std::int64_t streamBytes() const { return size; }

    /** Every read fails, consuming nothing it can report, when fewer bytes remain. */
    bool read (void* destination, std::int64_t bytes);
    bool readU8 (std::uint8_t& value);
    bool readI32 (std::int32_t& value);
    /** A run of bytes ended by a zero byte; fails when no zero byte comes within
        maxBytes (the terminator included) or before the end. */
    bool readString (std::string& text, std::size_t maxBytes);
    bool skip (std::int64_t bytes);
    /** Puts the stream back at a position inside it, e.g. after others read from it. */
    bool seek (std::int64_t newPosition);

    template <typename Block>
    bool readBlock (Block& block)
    {
        return read (&block, (std::int64_t) sizeof (Block));
    }

    // The same reads for a named part: on failure the problem says what was expected.
    bool read (void* destination, std::int64_t bytes, const char* part);
    bool readU8 (std::uint8_t& value, const char* part);
    bool readI32 (std::int32_t& value, const char* part);
    bool readString (std::string& text, std::size_t maxBytes, const char* part);
    bool skip (std::int64_t bytes, const char* part);
    bool seek (std::int64_t newPosition, const char* part);

    template <typename Block>
    bool readBlock (Block& block, const char* part)
    {
        return read (&block, (std::int64_t) sizeof (Block), part);
    }

    /** Records why reading stopped (unless a problem is already recorded) and returns
        false. The part is prefixed with the context. */
    bool fail (const char* part, std::int64_t at, const std::string& expected);
    const MReadProblem& problem() const { return firstProblem; }

    /** Names the enclosing structure of the parts read next, e.g. "group 2, sample 5". */
    void setContext (std::string newContext) { context = std::move (newContext); }

private:
    /** Small enough that stepping over long records reads little of them, large
        enough to hold many entries of names and parameter blocks. */
    static constexpr std::int64_t windowCapacity = 16384;
    /** What is read at once where the bytes are not in memory yet. */
    static constexpr std::int64_t runCapacity = 1 << 20;

    std::string bytesLeftText() const;
    bool inWindow() const { return offset >= windowStart && offset < windowStart + windowBytes; }
    /** Reads the window from the current position: a short one from memory, a long
        run where the disk has to bring the bytes; false when nothing could be read. */
    bool fillWindow();

    std::FILE* stream;
    std::unique_ptr<std::uint8_t[]> window;
    std::unique_ptr<std::uint8_t[]> run; // made on the first long run
    const std::uint8_t* windowData = nullptr;
    std::int64_t windowStart = 0;
    std::int64_t windowBytes = 0;
    std::int64_t offset = 0;
    std::int64_t size = 0;
    std::string context;
    MReadProblem firstProblem;
};
