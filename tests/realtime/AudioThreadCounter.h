// Counts the heap calls and lock acquisitions a thread makes: a program linking
// this replaces operator new and delete, the C allocation functions and the
// pthread mutex and read-write lock functions, and counts every call made by a
// thread while it holds a counter, keeping the call stacks when asked. Not for
// sanitizer builds, whose runtimes replace the same functions.
#pragma once

#include <string>
#include <vector>

namespace qsprt
{
struct CallStack
{
    enum class Kind
    {
        allocation,
        free,
        lock
    };

    static constexpr int maxFrames = 48;
    Kind kind = Kind::allocation;
    int depth = 0;
    void* frames[maxFrames] {};
};

class AudioThreadCounter
{
public:
    /** Counts this thread's calls until destroyed. Stacks go into stacksToFill while
        it has room left within its capacity (reserve it first: nothing is allocated
        for them). */
    explicit AudioThreadCounter (std::vector<CallStack>* stacksToFill = nullptr);
    ~AudioThreadCounter();

    AudioThreadCounter (const AudioThreadCounter&) = delete;
    AudioThreadCounter& operator= (const AudioThreadCounter&) = delete;

    int allocations = 0; // new, malloc, calloc, realloc, aligned forms
    int frees = 0;       // delete, free
    int locks = 0;       // mutex lock and trylock, read-write lock forms
    std::vector<CallStack>* stacks;
};

/** One line per frame: function (demangled, from the module's symbol table) and module. */
std::vector<std::string> describe (const CallStack& stack);
/** The kind and the frames, for a test's failure message. */
std::string toText (const CallStack& stack);
} // namespace qsprt
