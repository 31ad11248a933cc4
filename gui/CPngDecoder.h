// PNG pictures that come from instrument files, decoded through libpng's
// simplified interface. Debian's JUCE decodes PNG with the system libpng, and its
// error handler returns to libpng instead of leaving by longjmp: a damaged file
// (a bad checksum, a cut-off image) then crashes inside libpng.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace CPngDecoder
{
/** The picture (ARGB when the file has transparency, RGB otherwise, as JUCE's
    loader makes them), or a null image for data that does not decode. */
juce::Image decode (const void* data, size_t size);
} // namespace CPngDecoder
