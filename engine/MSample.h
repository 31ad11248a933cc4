// One sample of a group: its parameter block, the values derived from it, and
// (once opened) its sound source and audio in memory.
#pragma once

#include "engine/MLoadMemory.h"
#include "engine/MParameterBlocks.h"
#include "sound/MEmbeddedRecord.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class MInstrument;
class MSoundFile;
class MGroup;

class MSample
{
public:
    explicit MSample (MInstrument& owner);
    ~MSample();

    MSample (const MSample&) = delete;
    MSample& operator= (const MSample&) = delete;

    /** When a streamed sample's preload is read: as it opens, or by the finalize() that
        follows (a load that reads the stored block next), so the loader opens and reads
        each sound once. */
    enum class PreloadAt
    {
        open,
        finalize
    };
    /** Opens the sound: a WAV file at path, or (with a stream) the embedded record at
        offset in the open instrument file. Seeds frames, loop and root key, then
        preloads (streaming) or loads the whole sample; with PreloadAt::finalize a
        streamed sound stays open for the preload of finalize(). Loading thread, or
        one of its reading threads for a sample not yet in the model. A caller that
        has read the record's header (knownRecord) and the stream's size gives them,
        so neither is read again. */
    bool open (const std::string& path, std::FILE* stream, int64_t offset, PreloadAt preloadAt = PreloadAt::open,
               const MEmbeddedRecordHeader* knownRecord = nullptr, int64_t streamBytes = 0);
    /** After the stored parameter block was read: limits frames and loop to the
        sound, preloads again and reads the audio before the loop for crossfades. */
    void finalize();
    /** Streaming: the first preloadFrames frames from startFrame, loop unrolled. */
    void preload();
    /** Memory mode: every frame of the sound. */
    void loadWhole();
    /** Writes streamFrames frames from frame p into buffer (frames of the sound's
        channel count at the instrument's width), unrolling and crossfading the loop; returns the
        frame that follows. Streaming or loading thread. */
    uint64_t fill (uint64_t p, void* buffer);

    struct Fill
    {
        uint64_t next;  // the frame that follows
        bool complete;  // false: the sound could not give its frames; the buffer is silent
    };
    /** As fill, for an explicit number of frames. */
    Fill fillFrames (uint64_t p, void* buffer, uint64_t frames);
    /** Hints that a fill of frames from frame p will follow, so the system reads the
        sound file ahead (WAV files; an embedded record gives no hint). Streaming thread. */
    void adviseFill (uint64_t p, uint64_t frames) const;

    /** Recomputes envelope coefficients, sustain level, volume and pan gains from the
        sample's and its group's blocks at the instrument's sample rate. */
    void updateCoefficients();

    MSampleParams params {};

    float attackCoef = 1.0f;
    float decayCoef = 0.0f;
    float releaseCoef = 0.0f;
    float sustainLevel = 1.0f;
    float leftGain = 1.0f;
    float rightGain = 1.0f;
    float volume = 1.0f;
    /** loopStart, loopEnd and endFrame as positions, converted once rather than per frame. */
    double loopStartPosition = 0.0;
    double loopEndPosition = 0.0;
    double endPosition = 0.0;

    MInstrument* instrument;
    MGroup* group = nullptr;

    std::unique_ptr<MSoundFile> sound;
    bool loaded = false;
    double lastAccessMs = 0.0;
    /** Two-channel audio just before loopStart, for streamed loop crossfades; only
        allocated while loopCrossfade is on. */
    std::vector<float> preLoop;
    bool mono = false;
    bool streaming = false;
    bool sixteenBit = true;
    int32_t streamFrames = 0;
    /** Streaming: the length of a voice's preload segment, sized by the sound's rate
        (what the memory holds, unless the sample ends sooner). */
    int64_t preloadFrames = 0;
    /** The sample's audio in memory (the preload when streaming), interleaved with
        channelCount values per frame; only the vector of the instrument's width is used. */
    MLoadMemory::Buffer<int16_t> intData;
    MLoadMemory::Buffer<float> floatData;
    int channelCount = 2;
    int64_t framesInMemory = 0;
    /** The frame a stream continues from after the preload. */
    uint64_t preloadNextFrame = 0;
    float sourceSampleRate = 44100.0f;

    /** Reads frame index of the in-memory data, limited to the last frame held. */
    void frameAt (int64_t index, float& left, float& right) const noexcept
    {
        if (framesInMemory <= 0)
        {
            left = right = 0.0f;
            return;
        }
        if (index >= framesInMemory)
            index = framesInMemory - 1;
        const size_t base = (size_t) index * (size_t) channelCount;
        if (sixteenBit)
        {
            left = (float) intData[base] * (1.0f / 32768.0f);
            right = channelCount > 1 ? (float) intData[base + 1] * (1.0f / 32768.0f) : left;
        }
        else
        {
            left = floatData[base];
            right = channelCount > 1 ? floatData[base + 1] : left;
        }
    }

private:
    uint64_t readInto (void* buffer, uint64_t offset, uint64_t count);
    /** Reads count frames from frame into buffer at offset; returns the frames the
        sound holds there, and clears complete when fewer arrived. */
    uint64_t readAt (void* buffer, uint64_t offset, uint64_t frame, uint64_t count, bool& complete);
    void crossfade (void* buffer, uint64_t offset, uint64_t count, uint64_t crossfadeFrames);
};
