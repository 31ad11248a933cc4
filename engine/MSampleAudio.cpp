// Getting a sample's audio into memory: opening its sound, the whole load, the
// streaming preload and the fill routine that unrolls and crossfades loops.
#include "engine/MSample.h"

#include "engine/MInstrument.h"
#include "engine/MLoadMemory.h"
#include "engine/MRelaxed.h"
#include "engine/MStreamingPreload.h"
#include "sound/MEmbeddedSoundFile.h"
#include "sound/MWaveFile.h"

#include <algorithm>
#include <cstring>

namespace
{
// Crossfade length in frames of the sound, not in time: 4800 frames last 100 ms at 48 kHz but
// about 109 ms at 44.1 kHz. Positive settings without a case of their own also give 4800, negative
// ones give 0.
uint64_t crossfadeFramesOf (int32_t loopCrossfade)
{
    switch (loopCrossfade)
    {
        case 0: return 0;
        case 2: return 9600;
        case 3: return 48000;
        default: return loopCrossfade > 0 ? 4800 : 0;
    }
}
} // namespace

bool MSample::open (const std::string& path, std::FILE* stream, int64_t offset, PreloadAt preloadAt,
                    const MEmbeddedRecordHeader* knownRecord, int64_t streamBytes)
{
    // Has to be read before the reset. On a later open of the same sample the envelope, loop mode
    // and root key are kept, while end frame and loop points are taken from the new sound again.
    const bool fresh = sound == nullptr;
    sound.reset();
    bool opened = false;
    if (stream != nullptr)
    {
        auto embedded = std::make_unique<MEmbeddedSoundFile>();
        opened = knownRecord != nullptr ? embedded->openRecord (stream, offset, *knownRecord, streamBytes)
                                        : embedded->open (path, stream, offset);
        sound = std::move (embedded);
    }
    else
    {
        sound = std::make_unique<MWaveFile>();
        opened = sound->open (path, stream, offset);
    }
    if (opened)
    {
        const int64_t frames = sound->getNumFrames();
        // endFrame is the index of the last frame, so a sound of 48000 frames gives 47999; an
        // empty sound gives 0 instead of wrapping below zero.
        params.endFrame = frames > 0 ? (uint64_t) (frames - 1) : 0;
        if (fresh)
        {
            params.loopMode = storedNumber (MLoopMode::none);
            params.attackMs = params.decayMs = params.sustainDb = 0.0f;
            params.releaseMs = 100.0f;
        }
        if (sound->hasLoop())
        {
            params.loopStart = (uint64_t) std::max<int64_t> (0, sound->getLoopStart());
            params.loopEnd = (uint64_t) std::max<int64_t> (0, sound->getLoopEnd());
            if (fresh)
                params.loopMode = storedNumber (MLoopMode::loop);
        }
        else
        {
            params.loopStart = 0;
            params.loopEnd = params.endFrame;
        }
        if (sound->hasSampleChunk() && fresh)
            params.rootKey = sound->getRootKey();

        // Set before any audio is loaded, because loadWhole() and preload() size their buffers and
        // count values per frame with channelCount.
        channelCount = std::clamp (sound->getNumChannels(), 1, 2);
        sourceSampleRate = (float) sound->getSampleRate();
        mono = channelCount == 1;

        if (! streaming)
            loadWhole();
        else if (preloadAt == PreloadAt::open)
            preload();
        updateCoefficients();
        loaded = true;
    }

    mono = sound->getNumChannels() == 1;
    return opened;
}

// Brings the stored positions into range in a fixed order, since each limit relies on the one
// before: end, start, loop end, loop start. With 1000 frames, a stored end of 5000 becomes 999 and
// a start of 2000 becomes first 999, then 998, so that it lies before the end.
void MSample::finalize()
{
    if (sound == nullptr)
        return;

    auto& p = params;
    const uint64_t n = (uint64_t) std::max<int64_t> (0, sound->getNumFrames());
    if (p.endFrame >= n)
        p.endFrame = n > 0 ? n - 1 : 0;
    if (p.startFrame >= n)
        p.startFrame = n > 0 ? n - 1 : 0;
    // The positions are unsigned: with an end of 0, the endFrame - 1 below would wrap to a huge
    // start frame. loopEnd gets the same minimum of 1 for the same reason.
    if (p.endFrame == 0)
        p.endFrame = 1;
    if (p.startFrame >= p.endFrame)
        p.startFrame = p.endFrame - 1;

    if (p.loopEnd > p.endFrame)
        p.loopEnd = p.endFrame;
    if (p.loopStart < p.startFrame)
        p.loopStart = p.startFrame;
    if (p.loopEnd == 0)
        p.loopEnd = 1;
    if (p.loopStart >= p.loopEnd)
        p.loopStart = p.loopEnd - 1;

    // The pre-loop audio is read before the preload, which crossfades with it; the
    // sound stays open for the preload, which closes it.
    const uint64_t x = crossfadeFramesOf (p.loopCrossfade);
    if (x > 0 && streaming)
    {
        // Starts as silence and stays so when fewer than x frames lie before loopStart or the
        // sound cannot be reopened; the crossfade then blends towards silence. It holds
        // channelCount values per frame, so one for a mono sound.
        preLoop.assign ((size_t) (x * (uint64_t) channelCount), 0.0f);
        if (p.loopStart >= x)
        {
            sound->reopen();
            if (sound->isOpen())
            {
                sound->seekToFrame ((int64_t) (p.loopStart - x));
                sound->readFramesFloat (preLoop.data(), (int64_t) x);
            }
        }
    }
    else
    {
        // An empty preLoop is what fillFrames() takes as crossfade off, so audio left from an
        // earlier setting must go.
        preLoop.clear();
        preLoop.shrink_to_fit();
    }

    if (streaming)
        preload();
}

// Expects the sound to be open already, as open() leaves it, and closes it when done. Only the
// vector of the instrument's width is filled; the other is emptied.
void MSample::loadWhole()
{
    if (sound == nullptr || ! sound->isOpen())
        return;

    const int64_t frames = std::max<int64_t> (0, sound->getNumFrames());
    const size_t values = (size_t) frames * (size_t) channelCount;
    sound->seekToFrame (0);
    // What the file no longer holds when it is read reads as silence.
    if (sixteenBit)
    {
        MLoadMemory::makeForFill (intData, values);
        floatData.clear();
        // The clamp turns a negative result into 0 frames and keeps the start of the silent tail
        // inside the buffer.
        const auto got = std::clamp<int64_t> (sound->readFramesInt16 (intData.data(), frames), 0, frames);
        std::fill (intData.begin() + (std::ptrdiff_t) ((size_t) got * (size_t) channelCount), intData.end(), (int16_t) 0);
    }
    else
    {
        MLoadMemory::makeForFill (floatData, values);
        intData.clear();
        const auto got = std::clamp<int64_t> (sound->readFramesFloat (floatData.data(), frames), 0, frames);
        std::fill (floatData.begin() + (std::ptrdiff_t) ((size_t) got * (size_t) channelCount), floatData.end(), 0.0f);
    }
    // The full count even after a short read: the missing tail is there as zeros, so frame indexes
    // keep their meaning.
    framesInMemory = frames;
    sound->close();
}

void MSample::preload()
{
    if (sound == nullptr)
        return;
    sound->reopen();
    if (! sound->isOpen())
        return;

    // A sample that does not loop needs no more preload than it has frames left;
    // the voice ends at its last frame.
    const uint64_t frames = (uint64_t) std::max<int64_t> (0, sound->getNumFrames());
    // A looping sample fills the whole preload, because the loop is unrolled into it. Otherwise
    // 1000 frames with a start at 900 need only 100, and a start at or past the end still holds 1.
    // The clamp requires preloadFrames to be at least 1.
    preloadFrames = MStreamingPreload::framesFor (*this);
    uint64_t held = (uint64_t) preloadFrames;
    if (params.loopModeNow() != MLoopMode::loop)
        held = std::clamp<uint64_t> (frames - std::min (params.startFrame, frames), 1, held);

    // The fill writes every value of the preload.
    const size_t values = (size_t) held * (size_t) channelCount;
    if (sixteenBit)
    {
        floatData.clear();
        MLoadMemory::makeForFill (intData, values);
        preloadNextFrame = fillFrames (params.startFrame, intData.data(), held).next;
    }
    else
    {
        intData.clear();
        MLoadMemory::makeForFill (floatData, values);
        preloadNextFrame = fillFrames (params.startFrame, floatData.data(), held).next;
    }
    framesInMemory = (int64_t) held;
    sound->close();
}

// The range is passed on as one straight run, without unrolling the loop. With no sound the cast
// gives null and nothing happens.
void MSample::adviseFill (uint64_t p, uint64_t frames) const
{
    if (const auto* wave = dynamic_cast<const MWaveFile*> (sound.get()))
        wave->adviseWillRead ((int64_t) p, (int64_t) frames);
}

// The buffer must hold at least one frame, even if streamFrames is 0 or negative. Whether the fill
// was complete is not reported here; a caller that needs to know uses fillFrames().
uint64_t MSample::fill (uint64_t p, void* buffer)
{
    return fillFrames (p, buffer, (uint64_t) std::max (1, streamFrames)).next;
}

// Reads from the sound's current position, so the caller seeks first. offset and count are in
// frames; a negative read result counts as 0 frames and leaves the whole range silent.
uint64_t MSample::readInto (void* buffer, uint64_t offset, uint64_t count)
{
    if (count == 0)
        return 0;
    const size_t start = (size_t) (offset * (uint64_t) channelCount);
    int64_t got;
    if (sixteenBit)
    {
        auto* out = static_cast<int16_t*> (buffer) + start;
        got = std::max<int64_t> (0, sound->readFramesInt16 (out, (int64_t) count));
        // Whatever the file no longer holds reads as silence, never as stale audio.
        std::fill (out + (size_t) got * (size_t) channelCount, out + (size_t) count * (size_t) channelCount, (int16_t) 0);
    }
    else
    {
        auto* out = static_cast<float*> (buffer) + start;
        got = std::max<int64_t> (0, sound->readFramesFloat (out, (int64_t) count));
        std::fill (out + (size_t) got * (size_t) channelCount, out + (size_t) count * (size_t) channelCount, 0.0f);
    }
    return (uint64_t) got;
}

// Running past the end of the sound is no failure, but missing frames it should hold are. With
// 1000 frames, asking for 200 from frame 900 returns 100 and leaves the rest silent; complete is
// cleared only if fewer than those 100 arrive. The return value is what the sound should hold, so
// the position advances even after a failed read.
uint64_t MSample::readAt (void* buffer, uint64_t offset, uint64_t frame, uint64_t count, bool& complete)
{
    const uint64_t total = (uint64_t) std::max<int64_t> (0, sound->getNumFrames());
    const uint64_t held = frame < total ? std::min (count, total - frame) : 0;
    sound->seekToFrame ((int64_t) frame);
    if (readInto (buffer, offset, count) < held)
        complete = false;
    return held;
}

// Fades count frames at offset linearly into the audio that precedes loopStart, so that the jump
// back to loopStart continues what was just heard. count must not exceed crossfadeFrames, or the
// unsigned subtraction below wraps.
void MSample::crossfade (void* buffer, uint64_t offset, uint64_t count, uint64_t crossfadeFrames)
{
    if (count == 0 || preLoop.size() < (size_t) (crossfadeFrames * (uint64_t) channelCount))
        return;

    // A fade shorter than the full length uses the end of preLoop, the part that leads directly
    // into loopStart: 3000 of 4800 frames begin at frame 1800.
    const uint64_t a = crossfadeFrames - count;
    const int channels = channelCount;
    for (uint64_t i = 0; i < count; ++i)
    {
        // The weight starts at 0 and stops one step short of 1: four frames get 0, 0.25, 0.5 and
        // 0.75.
        const float w = (float) i / (float) count;
        for (int c = 0; c < channels; ++c)
        {
            const size_t at = (size_t) ((offset + i) * (uint64_t) channels) + (size_t) c;
            const float before = preLoop[(size_t) ((a + i) * (uint64_t) channels) + (size_t) c];
            if (sixteenBit)
            {
                auto& v = static_cast<int16_t*> (buffer)[at];
                const int faded = (int) ((float) v * (1.0f - w));
                // preLoop holds float audio, hence the scaling to the 16-bit range; the clamp
                // keeps the sum from wrapping in the conversion.
                const int mixed = (int) ((float) faded + before * 32768.0f * w);
                v = (int16_t) std::clamp (mixed, -32768, 32767);
            }
            else
            {
                auto& v = static_cast<float*> (buffer)[at];
                v = v * (1.0f - w) + before * w;
            }
        }
    }
}

MSample::Fill MSample::fillFrames (uint64_t p, void* buffer, uint64_t frames)
{
    // A file that no longer opens as this sound (gone, moved, replaced, no longer
    // readable), or that delivers fewer frames than it held, fills nothing: the
    // whole buffer is silence, never what it held before. The frame count goes on
    // as if the frames had been read, so the stream stays where the voice is.
    sound->reopen();
    bool complete = sound->isOpen();
    const auto& s = params;
    const uint64_t total = (uint64_t) std::max<int64_t> (0, sound->getNumFrames());
    const uint64_t loopEnd = std::min (s.loopEnd, total);
    // loopEnd is exclusive here and limited to the frames the sound has. Requiring loopStart below
    // it keeps loopLength above 0, without which the modulo would divide by zero and the loop over
    // whole rounds would not end.
    const bool loops = s.loopModeNow() == MLoopMode::loop && s.loopStart < loopEnd && p + frames > loopEnd;
    uint64_t next = p;

    if (loops)
    {
        const uint64_t loopLength = loopEnd - s.loopStart;
        // preLoop is still empty when open() preloads a new sample, so that preload has no
        // crossfade; finalize() fills preLoop and preloads again.
        const uint64_t x = preLoop.empty() ? 0 : crossfadeFramesOf (s.loopCrossfade);
        uint64_t head = 0, o = 0;

        if (p < loopEnd)
        {
            // Plays up to the loop end, then whole rounds, then a partial one. With a loop from
            // 100 to 400, p = 350 and 800 frames: a head of 50, two rounds of 300 and a rest of
            // 150, so the next frame is 250.
            head = loopEnd - p;
            readAt (buffer, 0, p, head, complete);
            if (x > 0)
                crossfade (buffer, head > x ? head - x : 0, std::min (head, x), x);
            o = head;
        }
        else
        {
            // A start beyond the loop end wraps into the loop, as the voice does.
            const uint64_t into = (p - loopEnd) % loopLength;
            const uint64_t first = std::min (loopLength - into, frames);
            readAt (buffer, 0, s.loopStart + into, first, complete);
            o = first;
        }

        while (frames - o >= loopLength)
        {
            readAt (buffer, o, s.loopStart, loopLength, complete);
            if (x > 0)
            {
                // A loop shorter than the crossfade is faded over its entire length in each round;
                // a longer one only over its last x frames.
                if (loopLength >= x)
                    crossfade (buffer, o + loopLength - x, x, x);
                else
                    crossfade (buffer, o, loopLength, x);
            }
            o += loopLength;
        }

        const uint64_t rest = frames - o;
        next = s.loopStart + (rest > 0 ? readAt (buffer, o, s.loopStart, rest, complete) : 0);
    }
    else
    {
        next = p + readAt (buffer, 0, p, frames, complete);
    }
    sound->close();

    if (! complete)
    {
        const size_t values = (size_t) (frames * (uint64_t) channelCount);
        if (sixteenBit)
            std::fill_n (static_cast<int16_t*> (buffer), values, (int16_t) 0);
        else
            std::fill_n (static_cast<float*> (buffer), values, 0.0f);
    }
    qsp::relaxedStore (lastAccessMs, instrument->clockMs());
    return { next, complete };
}
