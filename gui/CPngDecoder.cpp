#include "gui/CPngDecoder.h"

#include "platform/QspLimits.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace CPngDecoder
{
namespace
{
/** The data is handed to libpng in pieces of this size, and no more once the picture
    is complete: a piece of compressed data inflates to at most about a thousand times
    its size. */
constexpr size_t pieceBytes = 4096;

/** What the reader's callbacks share. Plain data only: libpng leaves a failing read
    by longjmp, past these frames. */
struct Decoding
{
    juce::Image* picture = nullptr;
    juce::uint8* pixels = nullptr;
    int lineStride = 0;
    int pixelBytes = 0;
    png_uint_32 width = 0, height = 0;
    bool interlaced = false;
    bool alpha = false;
    /** Rows of all passes that the image data holds, and those delivered so far. */
    png_uint_32 rowsDue = 0, rowsDone = 0;
};

Decoding& decodingOf (png_structp png) { return *static_cast<Decoding*> (png_get_progressive_ptr (png)); }

png_uint_32 rowsOfAllPasses (png_uint_32 width, png_uint_32 height, bool interlaced)
{
    if (! interlaced)
        return height;
    png_uint_32 rows = 0;
    for (int pass = 0; pass < 7; ++pass)
        if (PNG_PASS_COLS (width, pass) > 0)
            rows += PNG_PASS_ROWS (height, pass);
    return rows;
}

void readHeader (png_structp png, png_infop info)
{
    auto& d = decodingOf (png);
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR (png, info, &d.width, &d.height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    if (d.width > (png_uint_32) qsp::limits::maxPictureSide || d.height > (png_uint_32) qsp::limits::maxPictureSide
        || (juce::int64) d.width * d.height > qsp::limits::maxPicturePixels)
        png_error (png, "picture too large");

    // 8-bit BGR or BGRA, JUCE's pixel byte order; each pass's rows are placed here.
    d.alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid (png, info, PNG_INFO_tRNS) != 0;
    d.interlaced = interlace != PNG_INTERLACE_NONE;
    if (bitDepth == 16)
        png_set_strip_16 (png);
    png_set_expand (png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb (png);
    png_set_bgr (png);
    png_read_update_info (png, info);
    d.pixelBytes = d.alpha ? 4 : 3;
    if (png_get_bit_depth (png, info) != 8 || png_get_channels (png, info) != d.pixelBytes)
        png_error (png, "unexpected pixel format");

    *d.picture = juce::Image (d.alpha ? juce::Image::ARGB : juce::Image::RGB, (int) d.width, (int) d.height, true,
                              juce::SoftwareImageType());
    const juce::Image::BitmapData bitmap (*d.picture, juce::Image::BitmapData::writeOnly);
    d.pixels = bitmap.data;
    d.lineStride = bitmap.lineStride;
    d.rowsDue = rowsOfAllPasses (d.width, d.height, d.interlaced);
}

/** A row of one pass (or of the image, when it is not interlaced). */
void readRow (png_structp png, png_bytep row, png_uint_32 rowInPass, int pass)
{
    auto& d = decodingOf (png);
    if (row == nullptr || d.pixels == nullptr || d.rowsDone >= d.rowsDue)
        return;
    ++d.rowsDone;
    if (! d.interlaced)
    {
        if (rowInPass < d.height)
            std::memcpy (d.pixels + (size_t) rowInPass * (size_t) d.lineStride, row, (size_t) d.width * (size_t) d.pixelBytes);
        return;
    }
    const auto y = (png_uint_32) PNG_ROW_FROM_PASS_ROW (rowInPass, pass);
    if (y >= d.height)
        return;
    auto* line = d.pixels + (size_t) y * (size_t) d.lineStride;
    const auto columns = (png_uint_32) PNG_PASS_COLS (d.width, pass);
    for (png_uint_32 i = 0; i < columns; ++i)
        std::memcpy (line + (size_t) PNG_COL_FROM_PASS_COL (i, pass) * (size_t) d.pixelBytes,
                     row + (size_t) i * (size_t) d.pixelBytes, (size_t) d.pixelBytes);
}

[[noreturn]] void fail (png_structp png, png_const_charp) { png_longjmp (png, 1); }
void ignoreWarning (png_structp, png_const_charp) {}

/** Feeds the data until the picture's rows are all there; false on a read error or
    when the data ends first. */
bool feed (png_structp png, png_infop info, const juce::uint8* data, size_t size, const Decoding& d)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;
    for (size_t offset = 0; offset < size && (d.rowsDue == 0 || d.rowsDone < d.rowsDue); offset += pieceBytes)
        png_process_data (png, info, const_cast<juce::uint8*> (data + offset), std::min (pieceBytes, size - offset));
    return d.rowsDue > 0 && d.rowsDone == d.rowsDue;
}
} // namespace

juce::Image decode (const void* data, size_t size)
{
    juce::Image picture;
    Decoding decoding;
    decoding.picture = &picture;

    png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, fail, ignoreWarning);
    png_infop info = png != nullptr ? png_create_info_struct (png) : nullptr;
    bool complete = false;
    if (info != nullptr)
    {
        png_set_progressive_read_fn (png, &decoding, readHeader, readRow, nullptr);
        complete = feed (png, info, static_cast<const juce::uint8*> (data), size, decoding);
    }
    png_destroy_read_struct (&png, &info, nullptr);
    if (! complete)
        return {};

    if (decoding.alpha)
    {
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y))->premultiply();
    }
    picture.getProperties()->set ("originalImageHadAlpha", decoding.alpha);
    return picture;
}
} // namespace CPngDecoder
