// The sections of an instrument file before its groups, read whole and checked
// before any of it reaches an instrument. Shared by the loader, the header peek
// and the tool that inspects files.
#pragma once

#include "engine/MBoundedReader.h"
#include "engine/MParameterBlocks.h"

#include <cstdint>
#include <string>
#include <vector>

/** Magic to the parameter block: what the instrument list and the loading overlay need. */
struct MInstrumentFileHeader
{
    std::int32_t version = 0;
    bool embedded = false;
    std::string name, vendor;
    MInstrumentParams params {};

    enum class VersionCheck
    {
        any,
        /** A version older than the player reads stops the reading right there. */
        readable
    };

    /** False when the magic is wrong, the version fails the check or the file ends
        early, with the reader's problem saying which. */
    bool read (MBoundedReader& reader, VersionCheck check = VersionCheck::any);
};

/** Comment to the string list, which follows the header. */
struct MInstrumentFileTexts
{
    std::string comment;
    std::vector<std::uint8_t> image;
    std::string layout;
    std::vector<std::string> list;

    /** False when a size or count exceeds what remains or the file ends early, with
        the reader's problem saying which; the list is only kept when asked for (the
        player does not use it). */
    bool read (MBoundedReader& reader, bool keepList);
};
