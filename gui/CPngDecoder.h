// PNG pictures that come from instrument files, decoded through libpng's
// progressive reader. Debian's JUCE decodes PNG with the system libpng, and its
// error handler returns to libpng instead of leaving by longjmp: a damaged file
// (a bad checksum, a cut-off image) then crashes inside libpng. Reading also stops
// once every row of the declared size is there: libpng's own readers go on
// inflating whatever image data follows, which a few megabytes can make gigabytes.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace CPngDecoder
{
/** The picture (ARGB when the file has transparency, RGB otherwise, as JUCE's
    loader makes them), or a null image for data that does not decode or ends before
    the picture is complete. Whatever follows the picture's last row is not read. */
juce::Image decode (const void* data, size_t size);
} // namespace CPngDecoder
