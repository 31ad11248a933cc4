/*
 * Supplies the built-in pictures and decodes those that come as data. Sizes are first read from
 * the PNG, JPEG or GIF header alone, so decode can refuse a picture before any pixel memory is
 * allocated. A PNG then goes to the program's own decoder and the rest to JUCE. Base64 text is
 * checked in the same spirit, its stated length before its content, and a property on the picture
 * marks double resolution.
 */
#include "gui/CPictures.h"

#include "gui/CPngDecoder.h"

#include <QspResources.h>

#include <cstring>
#include <limits>

namespace CPictures
{
namespace
{
juce::Image builtIn (const char* data, int size)
{
    // Shared through the image cache: the built-in pictures are never changed.
    return juce::ImageCache::getFromMemory (data, size);
}

int bigEndian16 (const juce::uint8* p) { return (p[0] << 8) | p[1]; }
int littleEndian16 (const juce::uint8* p) { return p[0] | (p[1] << 8); }
juce::int64 bigEndian32 (const juce::uint8* p)
{
    // The first byte is widened before the shift: 0x80 in the top position gives 2147483648, which
    // an int cannot hold.
    return ((juce::int64) p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

std::optional<juce::Rectangle<int>> sizeOf (juce::int64 width, juce::int64 height)
{
    // A size beyond int becomes the largest rectangle instead of wrapping to a small one. It
    // therefore fails the limits in decode, and stays distinct from "not this format", which is an
    // empty result.
    if (width < 0 || height < 0 || width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        return juce::Rectangle<int> (std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
    return juce::Rectangle<int> ((int) width, (int) height);
}

std::optional<juce::Rectangle<int>> pngSize (const juce::uint8* d, size_t n)
{
    static const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    // The 8 signature bytes are followed by a 4-byte length and the chunk name at 12, then width
    // at 16 and height at 20, hence the minimum of 24 bytes.
    if (n < 24 || std::memcmp (d, signature, sizeof (signature)) != 0 || std::memcmp (d + 12, "IHDR", 4) != 0)
        return std::nullopt;
    return sizeOf (bigEndian32 (d + 16), bigEndian32 (d + 20));
}

std::optional<juce::Rectangle<int>> jpegSize (const juce::uint8* d, size_t n)
{
    if (n < 4 || d[0] != 0xff || d[1] != 0xd8)
        return std::nullopt;

    size_t i = 2;
    while (i + 4 <= n)
    {
        if (d[i] != 0xff)
            return std::nullopt;
        const int marker = d[i + 1];
        if (marker == 0xff) { ++i; continue; }                                 // fill byte
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) { i += 2; continue; } // no length
        // C4, C8 and CC lie within the frame range but start no frame, so their segments are
        // skipped like others.
        const bool startOfFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        // Height is stored before width, at offsets 5 and 7 from the marker.
        if (startOfFrame)
            return i + 9 <= n ? sizeOf (bigEndian16 (d + i + 7), bigEndian16 (d + i + 5)) : std::nullopt;
        // The stored length includes its own two bytes but not the marker: a length of 16 moves on
        // by 18. Even a length of 0 advances by 2, so the loop ends.
        i += 2 + (size_t) bigEndian16 (d + i + 2);
    }
    return std::nullopt;
}

// The size of the first image block, which is what the decoder allocates.
std::optional<juce::Rectangle<int>> gifSize (const juce::uint8* d, size_t n)
{
    if (n < 13 || std::memcmp (d, "GIF8", 4) != 0)
        return std::nullopt;

    const auto screen = sizeOf (littleEndian16 (d + 6), littleEndian16 (d + 8));
    size_t i = 13;
    // The low three bits give the colour table's size: 7 means 2 << 7 = 256 entries of 3 bytes, so
    // the blocks start at 13 + 768 = 781.
    if ((d[10] & 0x80) != 0)
        i += 3 * ((size_t) 2 << (d[10] & 7));

    while (i < n)
    {
        if (d[i] == ',')
            return i + 9 < n ? sizeOf (littleEndian16 (d + i + 5), littleEndian16 (d + i + 7)) : screen;
        if (d[i] != '!' || i + 2 >= n)
            return screen;
        i += 2; // extension introducer and label, then sub-blocks up to an empty one
        while (i < n && d[i] != 0)
            i += 1 + (size_t) d[i];
        // Steps over the empty sub-block that ends the extension.
        ++i;
    }
    return screen;
}
} // namespace

juce::Image background() { return builtIn (QspResources::background_png, QspResources::background_pngSize); }
juce::Image button()     { return builtIn (QspResources::button_png, QspResources::button_pngSize); }
juce::Image faderThumb() { return builtIn (QspResources::fader_png, QspResources::fader_pngSize); }
juce::Image meterBar()   { return builtIn (QspResources::meter_png, QspResources::meter_pngSize); }
juce::Image vuStrip()    { return builtIn (QspResources::vu_png, QspResources::vu_pngSize); }

std::optional<juce::Rectangle<int>> peekSize (const void* data, size_t size)
{
    if (data == nullptr)
        return std::nullopt;
    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (auto png = pngSize (bytes, size))
        return png;
    if (auto jpeg = jpegSize (bytes, size))
        return jpeg;
    return gifSize (bytes, size);
}

juce::Image decode (const void* data, size_t size, juce::int64 pixelBudget)
{
    // Unrecognised data and null end here with a null image, as does any side over the limit.
    const auto dimensions = peekSize (data, size);
    if (! dimensions || dimensions->getWidth() > qsp::limits::maxPictureSide || dimensions->getHeight() > qsp::limits::maxPictureSide)
        return {};
    // Multiplying as 64-bit keeps the product from overflowing an int.
    const auto pixels = (juce::int64) dimensions->getWidth() * dimensions->getHeight();
    // The smaller of the fixed limit and the caller's budget applies; a picture exactly at it is
    // accepted. The budget is not reduced here, so a caller sharing it among pictures must
    // subtract.
    if (pixels > std::min<juce::int64> (qsp::limits::maxPicturePixels, pixelBudget))
        return {};
    if (pngSize (static_cast<const juce::uint8*> (data), size))
        return CPngDecoder::decode (data, size);
    return juce::ImageFileFormat::loadFrom (data, size);
}

bool fromBase64Text (const juce::String& text, juce::MemoryBlock& result)
{
    // JUCE's format is a decimal byte count, a dot, then the characters. JUCE allocates by that
    // count, so it is compared with what the text can hold first.
    const auto trimmed = text.trim();
    const int dot = trimmed.indexOfChar ('.');
    if (dot < 0)
        return false;

    // Every 6-bit group holds less than one byte, so the count cannot exceed this.
    const auto digits = trimmed.substring (0, dot).trim();
    // For "3.AbCd" this is 4 x 6 / 8 = 3, so a count of 3 passes and 4 is refused.
    const auto capacity = (juce::int64) (trimmed.length() - dot - 1) * 6 / 8;
    // Allowing digits only rules out a minus sign, and at most 12 of them keeps the conversion
    // within 64 bits.
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > 12
        || digits.getLargeIntValue() > capacity)
        return false;

    return result.fromBase64Encoding (trimmed);
}

bool isDoubleResolution (const juce::Image& picture)
{
    // A null image has no properties and counts as normal resolution.
    const auto* properties = picture.getProperties();
    return properties != nullptr && (bool) properties->getWithDefault ("2x", false);
}

void setDoubleResolution (juce::Image& picture, bool doubleResolution)
{
    // The properties belong to the shared pixel data, so every Image that refers to the same
    // pixels sees the mark.
    if (auto* properties = picture.getProperties())
        properties->set ("2x", doubleResolution);
}
} // namespace CPictures
