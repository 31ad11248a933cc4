#include "engine/MInstrumentFileHeader.h"

#include "engine/MInstrumentFileFormat.h"

#include <cstring>

namespace format = MInstrumentFileFormat;

bool MInstrumentFileHeader::read (MBoundedReader& reader)
{
    char magic[4];
    std::uint8_t embeddedFlag = 0;
    if (! reader.read (magic, 4) || std::memcmp (magic, format::magic, 4) != 0 || ! reader.readI32 (version)
        || ! reader.readU8 (embeddedFlag) || ! reader.readString (name, format::maxTextBytes)
        || ! reader.readString (vendor, format::maxTextBytes) || ! reader.readBlock (params))
        return false;
    embedded = embeddedFlag != 0;
    return true;
}

bool MInstrumentFileTexts::read (MBoundedReader& reader, bool keepList)
{
    std::int32_t imageSize = 0, listCount = 0;
    if (! reader.readString (comment, format::maxTextBytes) || ! reader.readI32 (imageSize) || imageSize < 0
        || imageSize > reader.remaining())
        return false;

    image.resize ((std::size_t) imageSize);
    // A list entry takes at least its terminator, so a count beyond the bytes left is malformed.
    if (! reader.read (image.data(), imageSize) || ! reader.readString (layout, format::maxLayoutBytes)
        || ! reader.readI32 (listCount) || listCount < 0 || listCount > reader.remaining())
        return false;

    std::string entry;
    for (std::int32_t i = 0; i < listCount; ++i)
    {
        if (! reader.readString (entry, format::maxTextBytes))
            return false;
        if (keepList)
            list.push_back (entry);
    }
    return true;
}
