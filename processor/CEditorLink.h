// What the audio thread and the loading thread tell the editor, without a lock, an
// allocation or a wait: whether an editor is showing (the editor says so), the MIDI
// events the editor mirrors on its keys and note buttons, that its controls need a
// refresh, and a load's start and progress for its overlay. The editor polls the link
// on a timer of the message thread: no other thread touches the editor, which the
// message thread may be deleting meanwhile.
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

    /** Forgets the load reports made before this editor was there. */
    void discardLoadReports() noexcept
    {
        loadStarted.store (false, std::memory_order_release);
        progressReported.store (false, std::memory_order_release);
    }

    /** True once after any number of load starts, with the colour of the latest. */
    bool takeLoadStart (uint32_t& panelColour) noexcept
    {
        if (! loadStarted.exchange (false, std::memory_order_acq_rel))
            return false;
        panelColour = loadColour.load (std::memory_order_relaxed);
        return true;
    }

    /** True once after any number of progress reports, with the latest fraction. */
    bool takeLoadProgress (float& fraction) noexcept
    {
        if (! progressReported.exchange (false, std::memory_order_acq_rel))
            return false;
        fraction = loadProgress.load (std::memory_order_relaxed);
        return true;
    }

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
    /** A load of an instrument of this panel colour (ARGB) has started. */
    void reportLoadStart (uint32_t panelColour) noexcept
    {
        loadColour.store (panelColour, std::memory_order_relaxed);
        loadStarted.store (true, std::memory_order_release);
    }
    /** The running load's fraction done. */
    void reportLoadProgress (float fraction) noexcept
    {
        loadProgress.store (fraction, std::memory_order_relaxed);
        progressReported.store (true, std::memory_order_release);
    }
    /** True on the thread of the last editor, which is the message thread. Unlike
        JUCE's own test it takes no lock. */
    bool onEditorThread() const noexcept { return editorThread.load (std::memory_order_relaxed) == std::this_thread::get_id(); }

private:
    std::atomic<bool> showing { false };
    std::atomic<std::thread::id> editorThread {};
    std::atomic<bool> refreshRequested { false };
    std::atomic<uint32_t> loadColour { 0 };
    std::atomic<bool> loadStarted { false };
    std::atomic<float> loadProgress { 0.0f };
    std::atomic<bool> progressReported { false };
    std::array<Midi, qsp::limits::maxMirroredMidiEvents> queue {};
    std::atomic<uint32_t> written { 0 };
    std::atomic<uint32_t> read { 0 };
};
