// Pictures of the player panel: the five built-in ones, safe decoding of pictures
// that come from instrument files, and the double-resolution mark.
#pragma once

#include "platform/QspLimits.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace CPictures
{
juce::Image background();  // 593 x 242
juce::Image button();      // 34 x 17: normal half, pressed half
juce::Image faderThumb();  // 31 x 34
juce::Image meterBar();    // 2 x 14
juce::Image vuStrip();     // 100 x 6000: 60 frames of 100 x 100

/** Width and height from a PNG, JPEG or GIF header, or nothing for other data. */
std::optional<juce::Rectangle<int>> peekSize (const void* data, size_t size);

/** Decodes a picture unless its header announces more than `pixelBudget` pixels
    (or more than the limits of one picture); a null image otherwise. */
juce::Image decode (const void* data, size_t size, juce::int64 pixelBudget = qsp::limits::maxPicturePixels);

/** Decodes JUCE's memory-block base-64 text ("<byte count>.<6-bit groups>") without
    trusting the count: a count that the text cannot hold gives false. */
bool fromBase64Text (const juce::String& text, juce::MemoryBlock& result);

bool isDoubleResolution (const juce::Image& picture);
void setDoubleResolution (juce::Image& picture, bool doubleResolution);
/** 2 for a double-resolution picture, 1 otherwise. */
inline int scaleOf (const juce::Image& picture) { return isDoubleResolution (picture) ? 2 : 1; }
} // namespace CPictures
