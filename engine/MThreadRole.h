// Which side of the instrument's thread contract the calling thread stands on right
// now: inside a render (the audio thread) or inside a view of the model (a control
// thread holding the model lock). Debug builds check the instrument's entry points
// against it; Release builds compile the checks out.
#pragma once

#include <cassert>

class MThreadRole
{
public:
    /** For the length of a render on this thread. */
    class Audio
    {
    public:
        Audio() noexcept { ++audioDepth; }
        ~Audio() { --audioDepth; }
        Audio (const Audio&) = delete;
        Audio& operator= (const Audio&) = delete;
    };

    /** For the length of a walk of the model under the model lock on this thread. */
    class ModelView
    {
    public:
        ModelView() noexcept { ++viewDepth; }
        ~ModelView() { --viewDepth; }
        ModelView (const ModelView&) = delete;
        ModelView& operator= (const ModelView&) = delete;
    };

#ifdef NDEBUG
    static constexpr bool checked = false;
#else
    /** Whether this build checks the instrument's entry points (and keeps the roles). */
    static constexpr bool checked = true;
#endif

    static bool rendering() noexcept { return audioDepth > 0; }
    static bool viewingModel() noexcept { return viewDepth > 0; }

private:
    static inline thread_local int audioDepth = 0;
    static inline thread_local int viewDepth = 0;
};

#ifdef NDEBUG
    #define QSP_CONTROL_THREAD_ENTRY() ((void) 0)
    #define QSP_AUDIO_THREAD_ENTRY() ((void) 0)
    #define QSP_OUTSIDE_MODEL_VIEW() ((void) 0)
#else
    /** A control-thread entry point: takes locks or changes the model, never inside a render. */
    #define QSP_CONTROL_THREAD_ENTRY() assert (! MThreadRole::rendering() && "control-thread entry point called while rendering")
    /** An audio-thread entry point: never while this thread holds the model lock (a load would wait for it). */
    #define QSP_AUDIO_THREAD_ENTRY() assert (! MThreadRole::viewingModel() && "audio-thread entry point called while holding a view of the model")
    /** Takes the model lock (or may, through a delegate): never while this thread holds it already. */
    #define QSP_OUTSIDE_MODEL_VIEW() assert (! MThreadRole::viewingModel() && "the model lock is already held by this thread")
#endif
