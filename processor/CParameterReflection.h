// Shows the host the values the engine plays. After a restore or an instrument
// load the host parameters take the engine's values without flowing back into the
// engine and without a gesture or an automation message: the host is told to
// refresh its display instead (in LV2, whose hosts learn values only from the
// plug-in's messages, they are sent as plain property values).
#pragma once

#include "engine/MParameterBlocks.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <mutex>
#include <thread>

class CQSP;

class CParameterReflection : private juce::AsyncUpdater
{
public:
    explicit CParameterReflection (CQSP& owner);
    ~CParameterReflection() override;

    /** True on the thread that is setting parameters to show engine values: their
        change handlers then leave the engine alone. Any thread, lock-free. */
    bool isReflectingOnThisThread() const { return reflectingThread.load() == std::this_thread::get_id(); }

    /** Message thread, once every host parameter exists; until then nothing is shown. */
    void parametersAdded();

    /** The values a saved state puts back: the instrument fields of the block and,
        for groups, the saved records (defaults for groups beyond them; a negative
        count leaves the groups alone). Fields saved as non-finite numbers, which a
        restore ignores, are left alone. Any thread. */
    void showSaved (const MInstrumentParams& saved, const MGroupParams* groups, int groupCount);

    /** The engine's own values, unless a job later than the given ticket is pending
        (its end shows them). Loading thread. */
    void showEngine (int ticket);

private:
    void show (const MInstrumentParams& params, const MGroupParams* groups, int groupCount);
    bool showValue (juce::AudioProcessorParameter& parameter, float plainValue);
    void handleAsyncUpdate() override;

    CQSP& owner;
    // Orders the shows of a restore and of the jobs, so the latest request's values win.
    std::mutex showMutex;
    juce::Array<juce::AudioProcessorParameter*> parameters;
    // Set while a show sets parameters (one at a time, under showMutex). Not a
    // thread_local: in a plug-in loaded with dlopen its first use on the audio
    // thread could allocate.
    std::atomic<std::thread::id> reflectingThread {};
    static_assert (std::atomic<std::thread::id>::is_always_lock_free);
};
