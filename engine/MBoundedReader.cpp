/*
 * Serves bytes, integers and zero-ended texts from a memory window over the file, with offset as
 * the one record of the position. read and readString copy out of the window and call fillWindow
 * when offset lies outside it; skip and seek move offset alone, and the next read finds out
 * whether the window still fits. The overloads that take a part wrap the plain ones and end in
 * fail, whose false they pass on to their caller.
 */
#include "engine/MBoundedReader.h"

#include "platform/QspPlatform.h"
#include "platform/QspRegularFiles.h"
#include "sound/MLittleEndian.h"

#include <algorithm>
#include <cstring>

// When the position or the size can't be had, offset and size both stay 0, so remaining() is 0 and
// a read of one byte or more fails.
MBoundedReader::MBoundedReader (std::FILE* source) : stream (source), window (new std::uint8_t[windowCapacity])
{
    const std::int64_t start = qsp::tellFile (stream);
    const std::int64_t total = qsp::sizeOfFile (stream);
    if (start >= 0 && total >= start)
    {
        offset = start;
        size = total;
    }
}

bool MBoundedReader::fillWindow()
{
    windowStart = offset;
    const std::int64_t wanted = std::min (windowCapacity, remaining());
    windowBytes = qsp::readCachedFileAt (stream, offset, window.get(), wanted);
    windowData = window.get();
    if (windowBytes < wanted)
    {
        // Bytes the disk has to bring come in a long run, which it serves fastest
        // and whose bytes the next entries (and their sounds) read.
        if (run == nullptr)
            run.reset (new std::uint8_t[runCapacity]);
        windowBytes = qsp::readFileAt (stream, offset, run.get(), std::min (runCapacity, remaining()));
        windowData = run.get();
    }
    // A negative count becomes 0, which makes inWindow() false for every offset, so stale bytes
    // are not served.
    windowBytes = std::max<std::int64_t> (0, windowBytes);
    return windowBytes > 0;
}

bool MBoundedReader::read (void* destination, std::int64_t bytes)
{
    if (bytes < 0 || bytes > remaining())
        return false;

    auto* out = static_cast<std::uint8_t*> (destination);
    for (std::int64_t done = 0; done < bytes;)
    {
        const std::int64_t wanted = bytes - done;
        if (! inWindow())
        {
            // A run longer than the window goes straight to its destination.
            if (wanted >= windowCapacity)
            {
                // A short read still moves offset past the bytes it got. Reading 20000 bytes with
                // 100 left in the window copies those 100 and fetches the other 19900 here, since
                // that is at least 16384.
                const auto got = std::max<std::int64_t> (0, qsp::readFileAt (stream, offset, out + done, wanted));
                offset += got;
                return got == wanted;
            }
            if (! fillWindow())
                return false;
        }
        const std::int64_t count = std::min (wanted, windowStart + windowBytes - offset);
        std::memcpy (out + done, windowData + (offset - windowStart), (std::size_t) count);
        done += count;
        offset += count;
    }
    return true;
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
    value = (std::int32_t) qsp::loadLE32 (bytes);
    return true;
}

bool MBoundedReader::readString (std::string& text, std::size_t maxBytes)
{
    text.clear();
    // The zero byte counts toward maxBytes: with a limit of 4, "abc" and its zero fit, while
    // "abcd" uses up the limit and fails.
    for (std::size_t count = 0; count < maxBytes && remaining() > 0; ++count)
    {
        if (! inWindow() && ! fillWindow())
            return false;
        const std::uint8_t byte = windowData[offset - windowStart];
        ++offset;
        if (byte == 0)
            return true;
        text.push_back ((char) byte);
    }
    return false;
}

bool MBoundedReader::skip (std::int64_t bytes)
{
    // The range is checked before the sum, so offset + bytes can't overflow.
    return bytes >= 0 && bytes <= remaining() && seek (offset + bytes);
}

bool MBoundedReader::seek (std::int64_t newPosition)
{
    // The end itself is a valid position; nothing remains to be read there.
    if (newPosition < 0 || newPosition > size)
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
    if (firstProblem.empty())
        firstProblem = { context.empty() ? std::string (part) : context + ": " + part, at, expected };
    return false;
}

bool MBoundedReader::read (void* destination, std::int64_t bytes, const char* part)
{
    const auto at = offset;
    // Only the upper bound is tested here; a negative count is refused by the plain read and
    // recorded by the fail below.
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
    // text reaches maxBytes characters only when the limit ran out without a zero byte; a shorter
    // one means that the bytes stopped coming first.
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
