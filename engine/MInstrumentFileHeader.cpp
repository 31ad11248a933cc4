/*
 * Reads the part of an instrument file that comes before its groups, in two steps on one reader.
 * The header read takes the magic through the parameter block, and the texts read must follow on
 * the same reader, since it starts at whatever position it finds. Both stop at the first problem
 * and return false, leaving fields read before that point already filled in.
 */
#include "engine/MInstrumentFileHeader.h"

#include "engine/MInstrumentFileFormat.h"
#include "platform/QspLimits.h"

#include <cstring>

namespace format = MInstrumentFileFormat;

namespace
{
/** Bytes as quoted text, those that are not printable as \\xNN. */
std::string shownBytes (const char* bytes, std::size_t count)
{
    std::string text = "\"";
    for (std::size_t i = 0; i < count; ++i)
    {
        // Unsigned, because a byte such as 0xE9 could be negative as a plain char and would then
        // index before the hex digits. Quotes and backslashes are escaped too, so the quoted text
        // stays unambiguous; byte 0x0A shows as \x0A.
        const auto c = (unsigned char) bytes[i];
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\')
        {
            text.push_back ((char) c);
        }
        else
        {
            static constexpr char hex[] = "0123456789ABCDEF";
            text += "\\x";
            text.push_back (hex[c >> 4]);
            text.push_back (hex[c & 15]);
        }
    }
    return text + "\"";
}

/** "a size from 0 to N (the bytes left), found X" for a stored size or count. */
std::string rangeText (const char* what, std::int64_t most, std::int64_t found)
{
    return std::string (what) + " from 0 to " + std::to_string (most) + ", found " + std::to_string (found);
}
} // namespace

bool MInstrumentFileHeader::read (MBoundedReader& reader, VersionCheck check)
{
    char magic[4];
    std::uint8_t embeddedFlag = 0;
    const auto start = reader.position();
    if (! reader.read (magic, 4, "magic"))
        return false;
    if (std::memcmp (magic, format::magic, 4) != 0)
        return reader.fail ("magic", start, "\"QSE \", found " + shownBytes (magic, 4));
    if (! reader.readI32 (version, "version"))
        return false;
    // With the readable check 199 fails and 200 passes; there is no upper bound. The reported
    // position skips the four magic bytes to point at the version itself.
    if (check == VersionCheck::readable && version < format::minimumVersion)
        return reader.fail ("version", start + 4,
                            std::to_string (format::minimumVersion) + " or higher, found " + std::to_string (version));
    if (! reader.readU8 (embeddedFlag, "embedded flag")
        || ! reader.readString (name, qsp::limits::maxFileTextBytes, "instrument name")
        || ! reader.readString (vendor, qsp::limits::maxFileTextBytes, "vendor")
        || ! reader.readBlock (params, "instrument parameters"))
        return false;
    embedded = embeddedFlag != 0;
    return true;
}

bool MInstrumentFileTexts::read (MBoundedReader& reader, bool keepList)
{
    std::int32_t imageSize = 0, listCount = 0;
    if (! reader.readString (comment, qsp::limits::maxFileTextBytes, "comment") || ! reader.readI32 (imageSize, "image size"))
        return false;
    // Checked before the resize, so a corrupt size cannot cause a huge allocation. The size field
    // is already consumed, hence the step back of 4 for the reported position.
    if (imageSize < 0 || imageSize > reader.remaining())
        return reader.fail ("image size", reader.position() - 4, rangeText ("a size", reader.remaining(), imageSize));

    image.resize ((std::size_t) imageSize);
    if (! reader.read (image.data(), imageSize, "image") || ! reader.readString (layout, qsp::limits::maxFileLayoutBytes, "layout")
        || ! reader.readI32 (listCount, "list count"))
        return false;
    // A list entry takes at least its terminator, so a count beyond the bytes left is malformed.
    if (listCount < 0 || listCount > reader.remaining())
        return reader.fail ("list count", reader.position() - 4, rangeText ("a count", reader.remaining(), listCount));

    std::string entry;
    for (std::int32_t i = 0; i < listCount; ++i)
    {
        // Entries are read even when not kept, so the reader ends up just past the list.
        if (! reader.readString (entry, qsp::limits::maxFileTextBytes, "list entry"))
            return false;
        if (keepList)
            list.push_back (entry);
    }
    return true;
}
