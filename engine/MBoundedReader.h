// Reads a stream front to back while knowing how many bytes remain in it, so that
// no count, size or string taken from outside input can reach past its end or
// make the reader allocate more than the stream holds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class MBoundedReader
{
public:
    /** Reads from the stream's current position; the stream stays the caller's. */
    explicit MBoundedReader (std::FILE* stream);

    std::int64_t position() const { return offset; }
    std::int64_t remaining() const { return size - offset; }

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

private:
    std::FILE* stream;
    std::int64_t offset = 0;
    std::int64_t size = 0;
};
