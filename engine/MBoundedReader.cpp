/*
 * Every read is checked against the bytes remaining before the stream is touched, and offset
 * follows what was consumed. The plain reads only return false; the named ones call them and pass
 * a failure to fail, which keeps the first problem. Since offset mirrors the stream's own
 * position, anyone who reads from the stream directly must call seek before using the reader
 * again.
 */
#include "engine/MBoundedReader.h"

#include "platform/QspPlatform.h"
#include "sound/MLittleEndian.h"

MBoundedReader::MBoundedReader (std::FILE* source) : stream (source)
{
    const std::int64_t start = qsp::tellFile (stream);
    const std::int64_t total = qsp::fileSize (stream);
    // If the position or size can't be had, both stay 0 and any read of one byte or more fails.
    if (start >= 0 && total >= start)
    {
        offset = start;
        size = total;
    }
}

bool MBoundedReader::read (void* destination, std::int64_t bytes)
{
    if (bytes < 0 || bytes > remaining())
        return false;
    if (bytes == 0)
        return true;
    const auto got = (std::int64_t) std::fread (destination, 1, (std::size_t) bytes, stream);
    // A short read still moves offset by the bytes that did arrive, so it stays in step with the
    // stream.
    offset += got;
    return got == bytes;
}

bool MBoundedReader::readU8 (std::uint8_t& value)
{
    return read (&value, 1);
}

bool MBoundedReader::readI32 (std::int32_t& value)
{
    std::uint8_t bytes[4];
    if (! read (bytes, 4))
        return false;
    // The bytes are assembled as little-endian, whatever the byte order of the host.
    value = (std::int32_t) qsp::loadLE32 (bytes);
    return true;
}

bool MBoundedReader::readString (std::string& text, std::size_t maxBytes)
{
    text.clear();
    // The count includes the terminator: with maxBytes 4, "abc" fits and "abcd" fails. On failure
    // text keeps the bytes read so far.
    for (std::size_t count = 0; count < maxBytes && remaining() > 0; ++count)
    {
        const int byte = std::getc (stream);
        if (byte == EOF)
            return false;
        ++offset;
        if (byte == 0)
            return true;
        text.push_back ((char) byte);
    }
    return false;
}

bool MBoundedReader::skip (std::int64_t bytes)
{
    // Comparing with remaining first also keeps offset + bytes from overflowing.
    return bytes >= 0 && bytes <= remaining() && seek (offset + bytes);
}

bool MBoundedReader::seek (std::int64_t newPosition)
{
    // The end itself is a valid position, with nothing remaining. A failed seek leaves offset
    // unchanged.
    if (newPosition < 0 || newPosition > size || ! qsp::seekFile (stream, newPosition))
        return false;
    offset = newPosition;
    return true;
}

std::string MBoundedReader::bytesLeftText() const
{
    const auto left = remaining();
    return left == 0 ? std::string ("the file ends there") : "only " + std::to_string (left) + " bytes remain";
}

bool MBoundedReader::fail (const char* part, std::int64_t at, const std::string& expected)
{
    // Later failures often follow from the first, so they don't replace it. The constant false
    // lets callers write "read (...) || fail (...)".
    if (firstProblem.empty())
        firstProblem = { context.empty() ? std::string (part) : context + ": " + part, at, expected };
    return false;
}

bool MBoundedReader::read (void* destination, std::int64_t bytes, const char* part)
{
    // Taken before reading, because a short read moves offset and the problem must name where the
    // part begins.
    const auto at = offset;
    if (bytes > remaining())
        return fail (part, at, std::to_string (bytes) + " bytes, but " + bytesLeftText());
    return read (destination, bytes) || fail (part, at, std::to_string (bytes) + " readable bytes");
}

bool MBoundedReader::readU8 (std::uint8_t& value, const char* part)
{
    return read (&value, 1, part);
}

bool MBoundedReader::readI32 (std::int32_t& value, const char* part)
{
    std::uint8_t bytes[4];
    // The named read has already recorded the problem.
    if (! read (bytes, 4, part))
        return false;
    value = (std::int32_t) qsp::loadLE32 (bytes);
    return true;
}

bool MBoundedReader::readString (std::string& text, std::size_t maxBytes, const char* part)
{
    const auto at = offset;
    if (readString (text, maxBytes))
        return true;
    // Each byte before the terminator lands in text, so a full text means the limit was hit, not
    // the end of the file.
    const bool tooLong = text.size() >= maxBytes;
    return fail (part, at, "a text ended by a zero byte within " + std::to_string (maxBytes) + " bytes, "
                           + (tooLong ? "but none comes in time" : "but the file ends first"));
}

bool MBoundedReader::skip (std::int64_t bytes, const char* part)
{
    const auto at = offset;
    if (bytes < 0 || bytes > remaining())
        return fail (part, at, std::to_string (bytes) + " bytes, but " + bytesLeftText());
    return skip (bytes) || fail (part, at, std::to_string (bytes) + " readable bytes");
}

bool MBoundedReader::seek (std::int64_t newPosition, const char* part)
{
    return seek (newPosition) || fail (part, newPosition, "a readable position in the file");
}
