// PNG pictures of every colour type, bit depth and interlacing decode to the pixels
// JUCE's own loader gives for them.
#include "gui/CPictures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// One row of the test tables: which PNG to write, with the colour type and bit depth passed
// straight to libpng. The name appears only in failure messages.
struct PngKind
{
    const char* name;
    int colourType;
    int bitDepth;
    bool transparentColour; // a tRNS chunk naming the first pixel's colour (or palette entries)
};

// libpng calls this with each piece of the file as it is produced; the pointer given to
// png_set_write_fn comes back as the byte vector to append to.
void appendWritten (png_structp png, png_bytep data, png_size_t size)
{
    auto& out = *static_cast<Bytes*> (png_get_io_ptr (png));
    out.insert (out.end(), data, data + size);
}

// Samples per pixel. Grey and palette pictures fall to the default, as a palette pixel is a single
// index whatever its colour.
int channelsOf (int colourType)
{
    switch (colourType)
    {
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;
    }
}

/** Writes pseudo-random pixels of the kind; empty when libpng refuses. */
Bytes writePng (const PngKind& kind, int width, int height, bool interlaced)
{
    // Rows are packed in bits and rounded up to whole bytes: 13 pixels of 1-bit grey are 13 bits,
    // (13 + 7) / 8 = 2 bytes, with three bits of padding.
    const size_t rowBytes = ((size_t) width * (size_t) (channelsOf (kind.colourType) * kind.bitDepth) + 7) / 8;
    std::vector<Bytes> rows ((size_t) height, Bytes (rowBytes));
    // The seed is fixed, so a failing kind and size gives the same picture on every run. The top
    // byte of each step is used because the low bits of such a generator repeat after short
    // periods.
    std::uint32_t seed = 12345;
    for (auto& row : rows)
        for (auto& byte : row)
            byte = (std::uint8_t) ((seed = seed * 1664525u + 1013904223u) >> 24);
    // libpng takes one pointer per row into the vectors above, so rows must not be resized or
    // moved from here on.
    std::vector<png_bytep> rowPointers;
    for (auto& row : rows)
        rowPointers.push_back (row.data());

    Bytes out;
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct (png);
    // libpng reports an error by jumping back to this point instead of returning, and the empty
    // result is how the tests learn of it.
    if (setjmp (png_jmpbuf (png)) != 0)
    {
        png_destroy_write_struct (&png, &info);
        return {};
    }
    png_set_write_fn (png, &out, appendWritten, nullptr);
    png_set_IHDR (png, info, (png_uint_32) width, (png_uint_32) height, kind.bitDepth, kind.colourType,
                  interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                  PNG_FILTER_TYPE_DEFAULT);

    std::vector<png_color> palette (256);
    std::vector<png_byte> paletteAlpha (256);
    for (int i = 0; i < 256; ++i)
    {
        // The products wrap at 256, entry 37 having red 259 - 256 = 3. Since 7 and 13 are odd, no
        // two entries share a red or a blue, so a wrong index shows as a wrong colour.
        palette[(size_t) i] = { (png_byte) (i * 7), (png_byte) (255 - i), (png_byte) (i * 13) };
        paletteAlpha[(size_t) i] = (png_byte) (i * 31);
    }
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE)
    {
        // A palette of 2 to the bit depth covers every index the random bits can form: 2 bits give
        // the values 0 to 3 and four entries.
        png_set_PLTE (png, info, palette.data(), 1 << kind.bitDepth);
        if (kind.transparentColour)
            png_set_tRNS (png, info, paletteAlpha.data(), 1 << kind.bitDepth, nullptr);
    }
    else if (kind.transparentColour)
    {
        // 8-bit samples only: the first pixel's colour becomes transparent.
        const auto* first = rows[0].data();
        png_color_16 colour {};
        // Grey pictures use the gray field and RGB ones the red, green and blue fields, so the
        // first byte can fill both.
        colour.gray = colour.red = first[0];
        if (kind.colourType == PNG_COLOR_TYPE_RGB)
        {
            colour.green = first[1];
            colour.blue = first[2];
        }
        png_set_tRNS (png, info, nullptr, 0, &colour);
    }
    png_write_info (png, info);
    if (interlaced)
        png_set_interlace_handling (png);
    png_write_image (png, rowPointers.data());
    png_write_end (png, nullptr);
    png_destroy_write_struct (&png, &info);
    return out;
}
} // namespace

TEST (PngPictures, EveryKindDecodesAsJucesLoaderDecodesIt)
{
    const PngKind kinds[] = {
        { "grey 1 bit", PNG_COLOR_TYPE_GRAY, 1, false },
        { "grey 4 bits", PNG_COLOR_TYPE_GRAY, 4, false },
        { "grey 8 bits", PNG_COLOR_TYPE_GRAY, 8, false },
        { "grey 8 bits, transparent colour", PNG_COLOR_TYPE_GRAY, 8, true },
        { "grey 16 bits", PNG_COLOR_TYPE_GRAY, 16, false },
        { "grey and alpha 8 bits", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false },
        { "grey and alpha 16 bits", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false },
        { "RGB 8 bits", PNG_COLOR_TYPE_RGB, 8, false },
        { "RGB 8 bits, transparent colour", PNG_COLOR_TYPE_RGB, 8, true },
        { "RGB 16 bits", PNG_COLOR_TYPE_RGB, 16, false },
        { "RGBA 8 bits", PNG_COLOR_TYPE_RGB_ALPHA, 8, false },
        { "RGBA 16 bits", PNG_COLOR_TYPE_RGB_ALPHA, 16, false },
        { "palette 2 bits", PNG_COLOR_TYPE_PALETTE, 2, false },
        { "palette 8 bits", PNG_COLOR_TYPE_PALETTE, 8, false },
        { "palette 8 bits with alpha", PNG_COLOR_TYPE_PALETTE, 8, true },
    };
    // At 1 x 1 only the first of the seven Adam7 passes holds a pixel, and at 2 x 9 some are still
    // empty. A width of 13 leaves part-filled bytes at low bit depths, while 64 fills them
    // exactly.
    const std::pair<int, int> sizes[] = { { 1, 1 }, { 2, 9 }, { 13, 7 }, { 64, 33 } };

    for (const auto& kind : kinds)
        for (const auto& [width, height] : sizes)
            for (const bool interlaced : { false, true })
            {
                SCOPED_TRACE (std::string (kind.name) + ", " + std::to_string (width) + " x " + std::to_string (height)
                              + (interlaced ? ", interlaced" : ""));
                const auto png = writePng (kind, width, height, interlaced);
                ASSERT_FALSE (png.empty());
                const auto decoded = CPictures::decode (png.data(), png.size());
                const auto reference = juce::ImageFileFormat::loadFrom (png.data(), png.size());
                ASSERT_TRUE (decoded.isValid());
                ASSERT_TRUE (reference.isValid());
                // An opaque pixel gives the same colour from an RGB and an ARGB image, so a wrong
                // format would slip past the pixel comparison.
                ASSERT_EQ (decoded.getFormat(), reference.getFormat());
                ASSERT_EQ (decoded.getBounds(), reference.getBounds());
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        ASSERT_EQ (decoded.getPixelAt (x, y), reference.getPixelAt (x, y)) << x << ", " << y;
            }
}

TEST (PngPictures, APictureCutOffBeforeItsLastRowIsNone)
{
    // Random pixels hardly compress, so bytes near the end still carry picture data. Cutting 40
    // takes the 12 of the end chunk and 28 more from the data chunk before it, four of them its
    // checksum.
    const auto png = writePng ({ "RGB", PNG_COLOR_TYPE_RGB, 8, false }, 64, 64, false);
    ASSERT_TRUE (CPictures::decode (png.data(), png.size()).isValid());
    // Without the end chunk (12 bytes) the rows are all there; a few bytes less is not.
    for (const size_t cut : { (size_t) 12, (size_t) 40, png.size() / 2 })
        EXPECT_EQ (CPictures::decode (png.data(), png.size() - cut).isValid(), cut == 12) << cut;
}

TEST (PngPictures, DamagedPicturesOfEveryKindDecodeToTheirSizeOrToNothing)
{
    const PngKind kinds[] = {
        { "grey 2 bits", PNG_COLOR_TYPE_GRAY, 2, false },
        { "RGB 16 bits", PNG_COLOR_TYPE_RGB, 16, false },
        { "RGBA 8 bits", PNG_COLOR_TYPE_RGB_ALPHA, 8, false },
        { "palette 4 bits with alpha", PNG_COLOR_TYPE_PALETTE, 4, true },
    };
    std::uint32_t seed = 99;
    // Each call moves the shared seed on and gives 24 bits, so the damage differs between attempts
    // but is the same on every run.
    const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (const auto& kind : kinds)
        for (const bool interlaced : { false, true })
        {
            SCOPED_TRACE (std::string (kind.name) + (interlaced ? ", interlaced" : ""));
            const auto png = writePng (kind, 21, 11, interlaced);
            for (int attempt = 0; attempt < 300; ++attempt)
            {
                auto damaged = png;
                // One to four bytes change. Starting at offset 8 keeps the PNG signature whole, so
                // the damage reaches the chunks instead of failing the first check. The mask is 1
                // to 255, never 0, so each step really alters its byte.
                for (int flips = 1 + (int) (next() % 4); flips > 0; --flips)
                    damaged[8 + next() % (damaged.size() - 8)] ^= (std::uint8_t) (1 + next() % 255);
                // Every third attempt, 100 of the 300, is also cut to between 8 bytes and one less
                // than its full length.
                if (attempt % 3 == 0)
                    damaged.resize (8 + next() % (damaged.size() - 8));
                const auto decoded = CPictures::decode (damaged.data(), damaged.size());
                // Either outcome is accepted, but a decoded picture must have the size peekSize
                // reads from the same damaged bytes. It is not compared with 21 x 11, since the
                // damage may hit the size fields.
                if (decoded.isValid())
                {
                    EXPECT_EQ (decoded.getBounds(), CPictures::peekSize (damaged.data(), damaged.size()));
                }
            }
        }
}
