#include "gui/CPngDecoder.h"

#include <png.h>

namespace CPngDecoder
{
juce::Image decode (const void* data, size_t size)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory (&png, data, size) == 0)
        return {};

    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR; // JUCE's pixel byte order
    juce::Image picture (alpha ? juce::Image::ARGB : juce::Image::RGB, (int) png.width, (int) png.height, false,
                         juce::SoftwareImageType());
    {
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
        // Failing or not, finishing the read releases libpng's state.
        if (png_image_finish_read (&png, nullptr, pixels.data, pixels.lineStride, nullptr) == 0)
            return {};
        if (alpha)
            for (int y = 0; y < pixels.height; ++y)
                for (int x = 0; x < pixels.width; ++x)
                    reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y))->premultiply();
    }
    picture.getProperties()->set ("originalImageHadAlpha", alpha);
    return picture;
}
} // namespace CPngDecoder
