// The bounds that outside input (instrument files, layouts, pictures) is held to,
// so that no input costs memory or time out of proportion to what it is. One list,
// one comment each; the code that enforces a bound refers to it by name.
#pragma once

#include <cstddef>
#include <cstdint>

namespace MLimits
{
/** Nesting of a layout document's elements, checked before it is parsed (the
    parser recurses once per level); a layout needs a few. */
inline constexpr int maxLayoutDepth = 64;

/** Control elements of one layout; each one is a component the editor paints. */
inline constexpr int maxLayoutControls = 10'000;

/** Bytes (UTF-8) of a control's text (a label's text, a button's caption). */
inline constexpr std::size_t maxControlTextBytes = 65'536;

/** Pixels, and pixels per side, of one picture from an instrument, as its header
    declares them before it is decoded. */
inline constexpr std::int64_t maxPicturePixels = 16 * 1024 * 1024;
inline constexpr int maxPictureSide = 32'768;

/** Pixels of all the pictures of one layout, its background included. */
inline constexpr std::int64_t maxLayoutPicturePixels = 64 * 1024 * 1024;

/** Largest width or height of the player panel that a layout may ask for. */
inline constexpr int maxPanelSide = 4096;
} // namespace MLimits
