// The two stream buffers of a streaming voice, and the store the streaming thread
// keeps of them. A voice holds a ring only from its start until its sound ends:
// the streaming thread hands one out with the voice's first fill (the voice plays
// its preload meanwhile) and takes it back once the voice has gone idle, so idle
// voices hold no buffers. While voices play, the rings they gave back wait for the
// next starts (recycled memory needs no new pages); once no voice holds a ring of a
// size, all but a few spares of it are freed.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

class MStreamRing
{
public:
    /** Two buffers of bufferBytes each, not cleared: every frame a voice reads from
        a buffer was written by a fill first. */
    explicit MStreamRing (std::size_t bytesPerBuffer);

    void* buffer (int b) const { return storage.get() + (std::size_t) b * bytesPerBuffer; }
    std::size_t bufferBytes() const { return bytesPerBuffer; }

private:
    std::size_t bytesPerBuffer;
    std::unique_ptr<unsigned char[]> storage;
};

/** Used by the streaming thread alone. */
class MStreamRingPool
{
public:
    /** Rings of each size kept ready beyond those voices hold. */
    static constexpr std::size_t spareRings = 4;

    /** A ring of that buffer size: a spare one, else a new one. */
    std::unique_ptr<MStreamRing> take (std::size_t bytesPerBuffer);
    /** Takes back the ring of a voice that no longer plays. */
    void giveBack (std::unique_ptr<MStreamRing> ring);
    /** After a pass over the voices: of each size that no voice holds, frees the
        rings beyond spareRings; of every size, makes new ones up to spareRings, so
        that the next starts find them ready. */
    void keepSpares();
    /** Frees every ring the store holds. */
    void clear() { rings.clear(); }
    /** Rings of every size the store holds now. */
    std::size_t spareCount() const;

private:
    struct Rings
    {
        std::vector<std::unique_ptr<MStreamRing>> spare;
        std::size_t held = 0; // handed out and not given back
    };
    std::map<std::size_t, Rings> rings;
};
