// Every bound the player and its tools hold input and resources to, in one list:
// so that no file, layout, state, folder or host costs memory or time out of
// proportion to what it is, and so that each number is found, and changed, in one
// place. The code that enforces a bound refers to it by name. This header sits at
// the lowest layer, so every part can include it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qsp::limits
{
// Layouts and their pictures -------------------------------------------------------

/** Nesting of a layout document's elements, checked before it is parsed (the
    parser recurses once per level); a layout needs a few. */
inline constexpr int maxLayoutDepth = 64;

/** Control elements of one layout; each one is a component the editor paints. */
inline constexpr int maxLayoutControls = 10'000;

/** Bytes (UTF-8) of a control's text (a label's text, a button's caption). */
inline constexpr std::size_t maxControlTextBytes = 65'536;

/** Pixels, and pixels per side, of one picture from an instrument, as its header
    declares them before it is decoded: 64 MiB as ARGB. */
inline constexpr std::int64_t maxPicturePixels = 16 * 1024 * 1024;
inline constexpr int maxPictureSide = 32'768;

/** Pixels of all the pictures of one layout, its background included. */
inline constexpr std::int64_t maxLayoutPicturePixels = 64 * 1024 * 1024;

/** Largest width or height of the player panel that a layout may ask for. */
inline constexpr int maxPanelSide = 4096;

/** Characters of a control's target-group list: longer texts would cost a slow
    parse on every refresh, and no instrument has that many groups. */
inline constexpr int maxTargetDigits = 1000;

// Instrument files ---------------------------------------------------------------

/** Largest stored size of each string of an instrument file, its terminating zero
    included: a name, vendor, comment or list entry, and the layout document. */
inline constexpr std::size_t maxFileTextBytes = 1024;
inline constexpr std::size_t maxFileLayoutBytes = 52'428'800;

/** Polyphony an instrument may ask for; each voice is made when the instrument
    loads. */
inline constexpr std::int32_t minPolyphony = 1;
inline constexpr std::int32_t maxPolyphony = 1024;

/** Frames per stream buffer, which is also each sample's preload: from about 23 ms
    to about 6 s at 44.1 kHz. */
inline constexpr std::int32_t minStreamBufferFrames = 1024;
inline constexpr std::int32_t maxStreamBufferFrames = 262'144;

/** Polyphony x frames per stream buffer stays within this, so that the voices'
    stream buffers (two each, stereo) take at most 512 MiB as floats; the buffer
    length gives way, not the polyphony. */
inline constexpr std::int64_t maxStreamedFrames = std::int64_t { 1 } << 25;

/** Bounds of a streamed sample's preload, which keep it sensible for any rate a
    file declares. */
inline constexpr std::int64_t minPreloadFrames = 64;
inline constexpr std::int64_t maxPreloadFrames = 1 << 20;

/** Sound files a streaming instrument keeps open: above this many, those not read
    for idleSoundFileMs are closed, so that a large library stays within the
    process's open files. */
inline constexpr int keptOpenSoundFiles = 1000;
inline constexpr double idleSoundFileMs = 1000.0;

/** The process's limit of open files is raised to at least this, above
    keptOpenSoundFiles with room for the host's own files. */
inline constexpr int openFileLimit = 2048;

// Saved states -------------------------------------------------------------------

/** Bytes of the instrument path a state stores, its zero included: the longest
    path Linux accepts. */
inline constexpr std::size_t maxStatePathBytes = 4096;

// Events and threads ------------------------------------------------------------

/** A block's queue holds this many events, and as many group changes. More
    events make room as MEventAdmission says (a release is never lost); more
    changes are dropped. A MIDI cable carries about a thousand messages a second,
    so even long blocks stay far below it. */
inline constexpr int maxQueuedEvents = 4096;

/** MIDI events mirrored to the editor between two of its polls; those beyond are
    not mirrored (they still play). */
inline constexpr std::uint32_t maxMirroredMidiEvents = 1024;

/** The most a counting semaphore may count: a Windows semaphore is made with its
    maximum, and wakes of the streaming thread beyond this many outstanding are
    dropped (one wake services every voice). */
inline constexpr int maxSemaphoreCount = 999;

// Folder walks --------------------------------------------------------------------

/** How far a walk through the user's folders (the library scan, the search for a
    missing sample) may go, whatever the folders hold: folder levels below the
    starting folder that are still read, and entries read over all its folders. */
inline constexpr int maxFolderDepth = 64;
inline constexpr std::int64_t maxFolderEntriesRead = 1'000'000;

// Effects -------------------------------------------------------------------------

/** Sample rates the effect rack accepts; others leave it as it was. */
inline constexpr double minEffectSampleRate = 1000.0;
inline constexpr double maxEffectSampleRate = 1.0e6;

/** The longest delay time (a longer one is ignored), and the delay's buffer: that
    time at 192 kHz, allocated once. */
inline constexpr float maxDelaySeconds = 8.0f;
inline constexpr std::int32_t delayBufferFrames = 1'536'000;

// The information box ---------------------------------------------------------------

/** The information box names this many missing samples and counts the rest. */
inline constexpr std::size_t maxListedMissingSamples = 10;

// qse-tool's importers ---------------------------------------------------------------

/** Files in the folder tree of one folder import. */
inline constexpr int maxImportFolderFiles = 20'000;
/** Bytes of each chunk of a SoundFont's preset data ("pdta"). */
inline constexpr std::uint32_t maxSf2HydraBytes = 64u << 20;
/** Bytes of an SFZ file and each file it includes, and how deep includes nest. */
inline constexpr std::int64_t maxSfzBytes = 64 << 20;
inline constexpr int maxSfzIncludeDepth = 16;
/** Bytes of a Hydrogen drum kit's description. */
inline constexpr std::int64_t maxHydrogenKitBytes = 16 << 20;
/** Sample values one sound may decode to (a gigabyte of floats). */
inline constexpr std::int64_t maxDecodedValues = std::int64_t { 1 } << 28;

// qsp-render's options -------------------------------------------------------------

/** Sample rates, block sizes and tail lengths a render accepts. */
inline constexpr double minRenderRate = 8000.0, maxRenderRate = 384000.0;
inline constexpr int minRenderBlock = 1, maxRenderBlock = 65536;
inline constexpr double minRenderTailSeconds = 0.0, maxRenderTailSeconds = 24.0 * 3600.0;
} // namespace qsp::limits
