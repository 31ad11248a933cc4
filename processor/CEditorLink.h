// What the audio thread tells the editor, without a lock, an allocation or a wait:
// whether an editor is showing (the editor says so), the MIDI events the editor
// mirrors on its keys and note buttons, and that its controls need a refresh. The
// editor polls the link on a timer of the message thread.
#pragma once

#include "platform/QspLimits.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

class CEditorLink
{
public:
    struct Midi
    {
        uint8_t bytes[3] {};
        uint8_t size = 0;
    };

    // Editor, message thread --------------------------------------------------------
    /** Also records the editor's thread, the message thread. */
    void setShowing (bool isShowing) noexcept
    {
        editorThread.store (std::this_thread::get_id(), std::memory_order_relaxed);
        showing.store (isShowing, std::memory_order_release);
    }

    /** Hands each event queued since the last call to handle, in order. The one consumer. */
    template <typename Handler>
    void drainMidi (Handler&& handle)
    {
        const uint32_t end = written.load (std::memory_order_acquire);
        for (uint32_t at = read.load (std::memory_order_relaxed); at != end; ++at)
        {
            handle (queue[at % qsp::limits::maxMirroredMidiEvents]);
            read.store (at + 1, std::memory_order_release);
        }
    }

    /** Forgets the events queued for an editor that is gone. The consumer. */
    void discardMidi() noexcept { read.store (written.load (std::memory_order_acquire), std::memory_order_release); }

    /** True once after any number of refresh requests. */
    bool takeRefreshRequest() noexcept { return refreshRequested.exchange (false, std::memory_order_acq_rel); }

    // Audio thread ---------------------------------------------------------------------
    bool isShowing() const noexcept { return showing.load (std::memory_order_acquire); }

    /** Queues one event of up to three bytes for the editor; false when the queue is
        full. The one producer: block processing, which the host never runs twice at once. */
    bool pushMidi (const uint8_t* bytes, int size) noexcept
    {
        const uint32_t at = written.load (std::memory_order_relaxed);
        if (at - read.load (std::memory_order_acquire) >= qsp::limits::maxMirroredMidiEvents)
            return false;
        auto& slot = queue[at % qsp::limits::maxMirroredMidiEvents];
        slot.size = (uint8_t) (size < 3 ? size : 3);
        for (int i = 0; i < slot.size; ++i)
            slot.bytes[i] = bytes[i];
        written.store (at + 1, std::memory_order_release);
        return true;
    }

    // Any thread ------------------------------------------------------------------------
    void requestRefresh() noexcept { refreshRequested.store (true, std::memory_order_release); }
    /** True on the thread of the last editor, which is the message thread. Unlike
        JUCE's own test it takes no lock. */
    bool onEditorThread() const noexcept { return editorThread.load (std::memory_order_relaxed) == std::this_thread::get_id(); }

private:
    std::atomic<bool> showing { false };
    std::atomic<std::thread::id> editorThread {};
    std::atomic<bool> refreshRequested { false };
    std::array<Midi, qsp::limits::maxMirroredMidiEvents> queue {};
    std::atomic<uint32_t> written { 0 };
    std::atomic<uint32_t> read { 0 };
};
