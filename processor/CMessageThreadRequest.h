// Lets the loading thread run something on the message thread and wait for its
// answer, which may come long after the task returns (an asynchronous dialog).
//
// The wait never relies on the message thread being free: it gives up as soon as
// the waiting job is told to stop (the plug-in is going away), and a task that has
// not started by then never runs. A task runs under the request's lock, so the
// waiter cannot give up half-way through it and the task may use the objects the
// waiter keeps alive.
#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <optional>

/** True when the pool job running on this thread has been told to stop. */
inline bool currentPoolJobShouldStop()
{
    const auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    return job != nullptr && job->shouldExit();
}

template <typename Answer>
class CMessageThreadRequest
{
public:
    using Reply = std::function<void (Answer)>;
    using Task = std::function<void (const Reply&)>;

    /** Runs task on the message thread and waits until it calls its reply (only the
        first reply counts). Returns nothing when shouldStop turned true before the
        answer came, or when no message thread takes the task. On the message thread
        itself only an answer given before the task returns is seen. */
    static std::optional<Answer> ask (Task task, std::function<bool()> shouldStop)
    {
        auto state = std::make_shared<State>();
        const Reply reply = [state] (Answer answer)
        {
            const juce::ScopedLock lock (state->lock);
            if (state->abandoned || state->answer.has_value())
                return;
            state->answer = std::move (answer);
            state->answered.signal();
        };

        auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        if (messages == nullptr)
            return std::nullopt;

        if (messages->isThisTheMessageThread())
        {
            task (reply);
            const juce::ScopedLock lock (state->lock);
            state->abandoned = true;
            return state->answer;
        }

        const bool posted = juce::MessageManager::callAsync ([state, task = std::move (task), reply]
        {
            const juce::ScopedLock lock (state->lock);
            if (! state->abandoned)
                task (reply);
        });
        if (! posted)
            return std::nullopt;

        while (! state->answered.wait (pollIntervalMs))
        {
            if (shouldStop != nullptr && shouldStop())
            {
                const juce::ScopedLock lock (state->lock);
                state->abandoned = true;
                return state->answer;
            }
        }
        const juce::ScopedLock lock (state->lock);
        return state->answer;
    }

private:
    static constexpr int pollIntervalMs = 20;

    struct State
    {
        juce::CriticalSection lock;
        juce::WaitableEvent answered { true };
        std::optional<Answer> answer;
        bool abandoned = false;
    };
};
