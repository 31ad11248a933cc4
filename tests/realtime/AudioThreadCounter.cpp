/*
 * Replaces the program's heap and pthread lock functions, so that calls on a thread with a live
 * counter are tallied before they are forwarded to the C library. Each replacement first goes
 * through countAllocation, countFree or countLock, which do nothing when the thread-local counter
 * pointer is null. When the counter was given a vector, record also copies the current call stack
 * into it. Turning addresses into names is left to describe and toText, which allocate and start
 * processes, so call them once the thread's counter is gone.
 */
#include "AudioThreadCounter.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <sstream>

// glibc's own entry points, which the replacements below forward to.
extern "C" void* __libc_malloc (std::size_t size);
extern "C" void* __libc_calloc (std::size_t count, std::size_t size);
extern "C" void* __libc_realloc (void* pointer, std::size_t size);
extern "C" void* __libc_memalign (std::size_t alignment, std::size_t size);
extern "C" void __libc_free (void* pointer);

namespace
{
/** The C library's own lock function of that name, found on first use. */
template <typename Lock>
int (*libraryLock (std::atomic<int (*) (Lock*)>& function, const char* name)) (Lock*)
{
    auto* found = function.load (std::memory_order_acquire);
    // Threads that arrive here together each look the function up and store the same address, so
    // no lock is needed; a lock here would call back into the replaced functions.
    if (found == nullptr)
    {
        // RTLD_NEXT searches the objects after this one; the default search could find the
        // replacement itself, which would then call itself without end.
        found = reinterpret_cast<int (*) (Lock*)> (dlsym (RTLD_NEXT, name));
        function.store (found, std::memory_order_release);
    }
    return found;
}

// The static belongs to the function that expands the macro, so each replacement keeps its own
// pointer.
#define QSPRT_FORWARD_LOCK(name, Lock, lock)                                      \
    static std::atomic<int (*) (Lock*)> real { nullptr };                         \
    return libraryLock (real, name) (lock)

// Null on a thread without a counter; being thread-local, it needs no lock and keeps other
// threads' calls out of the tally.
thread_local qsprt::AudioThreadCounter* counter = nullptr;
// Set while a stack is taken: the unwinder's own calls are not the thread's.
thread_local bool recording = false;

// The unwinder loads on its first use; that happens here, before anything is counted.
const bool unwinderReady = []
{
    void* frames[4];
    return backtrace (frames, 4) > 0;
}();

// Expects a live counter: callers check counting() first. They also raise the tally first, so it
// stays exact when the vector is full: with room for 4, a fifth call is counted but its stack is
// dropped.
void record (qsprt::CallStack::Kind kind)
{
    auto* stacks = counter->stacks;
    // Staying within the capacity keeps push_back from growing the vector, which would allocate on
    // the measured thread.
    if (stacks == nullptr || stacks->size() >= stacks->capacity())
        return;
    recording = true;
    qsprt::CallStack stack;
    stack.kind = kind;
    stack.depth = backtrace (stack.frames, qsprt::CallStack::maxFrames);
    stacks->push_back (stack);
    recording = false;
}

bool counting() { return counter != nullptr && ! recording; }

void countAllocation()
{
    if (! counting())
        return;
    ++counter->allocations;
    record (qsprt::CallStack::Kind::allocation);
}

void countFree (void* pointer)
{
    if (! counting() || pointer == nullptr)
        return;
    ++counter->frees;
    record (qsprt::CallStack::Kind::free);
}

// Counts attempts, before the outcome is known: a trylock that fails adds one too.
void countLock()
{
    if (! counting())
        return;
    ++counter->locks;
    record (qsprt::CallStack::Kind::lock);
}

// Goes straight to glibc, not through malloc below, so one new counts once. A size of 0 becomes 1
// because operator new may not return null, while malloc (0) may.
void* allocate (std::size_t size)
{
    countAllocation();
    if (void* pointer = __libc_malloc (size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    countAllocation();
    if (void* pointer = __libc_memalign ((std::size_t) alignment, size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

// Serves free and each form of delete, aligned ones included, since glibc frees memalign blocks
// the same way as malloc blocks.
void release (void* pointer)
{
    countFree (pointer);
    __libc_free (pointer);
}

/** The function at the address, through addr2line on the module that holds it. */
std::string lookUpFunction (void* address, std::string& module)
{
    Dl_info info {};
    if (dladdr (address, &info) == 0 || info.dli_fname == nullptr)
        return "?";
    module = info.dli_fname;
    // A return address points after its call: look up the call itself.
    const auto offset = (std::uintptr_t) address - (std::uintptr_t) info.dli_fbase - 1;
    char command[4096];
    std::snprintf (command, sizeof command, "addr2line -f -i -C -e '%s' 0x%lx 2>/dev/null", info.dli_fname,
                   (unsigned long) offset);
    // Functions inlined at the address come first, each line of a function followed by its source line.
    std::string name;
    if (auto* pipe = popen (command, "r"))
    {
        char line[4096];
        for (int n = 0; std::fgets (line, sizeof line, pipe) != nullptr; ++n)
        {
            if (n % 2 != 0)
                continue;
            std::string function = line;
            while (! function.empty() && (function.back() == '\n' || function.back() == '\r'))
                function.pop_back();
            name += (name.empty() ? "" : "  <inlined in>  ") + function;
        }
        pclose (pipe);
    }
    return name.empty() ? "?" : name;
}
/** lookUpFunction, once per address. */
std::string functionAt (void* address, std::string& module)
{
    // Each lookup starts a process, so results are kept for the program's life, failed ones too.
    // The map has no lock: describe stacks from one thread at a time.
    static std::map<void*, std::pair<std::string, std::string>> known;
    auto found = known.find (address);
    if (found == known.end())
    {
        std::string where;
        auto name = lookUpFunction (address, where);
        found = known.emplace (address, std::make_pair (std::move (name), std::move (where))).first;
    }
    module = found->second.second;
    return found->second.first;
}
} // namespace

namespace qsprt
{
// The vector is borrowed and must outlive the counter. One counter per thread at a time: the
// thread has a single pointer, which the destructor sets to null.
AudioThreadCounter::AudioThreadCounter (std::vector<CallStack>* stacksToFill) : stacks (stacksToFill)
{
    counter = this;
}

AudioThreadCounter::~AudioThreadCounter() { counter = nullptr; }

std::vector<std::string> describe (const CallStack& stack)
{
    std::vector<std::string> lines;
    // Frame 0 and 1 are the counting functions themselves.
    for (int i = 2; i < stack.depth; ++i)
    {
        std::string module;
        const auto name = functionAt (stack.frames[i], module);
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
        // kept; "/a/b.so" becomes "b.so".
        lines.push_back (name + "  [" + module.substr (module.find_last_of ('/') + 1) + "]");
    }
    return lines;
}

std::string toText (const CallStack& stack)
{
    // Indexed by CallStack::Kind, so the order must follow the enum.
    static const char* const kinds[] = { "heap call", "free", "lock" };
    std::ostringstream text;
    text << kinds[(int) stack.kind] << ":\n";
    for (const auto& line : describe (stack))
        text << "    " << line << "\n";
    return text.str();
}
} // namespace qsprt

extern "C"
{
void* malloc (std::size_t size)
{
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}

// Counts as one allocation and no free, even when the block moves: new, malloc, realloc, delete
// and free make 3 allocations and 2 frees.
void* realloc (void* pointer, std::size_t size)
{
    countAllocation();
    return __libc_realloc (pointer, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    countAllocation();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : 12; // ENOMEM
}

void free (void* pointer)
{
    release (pointer);
}

int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    countLock();
    QSPRT_FORWARD_LOCK ("pthread_mutex_lock", pthread_mutex_t, mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
{
    countLock();
    QSPRT_FORWARD_LOCK ("pthread_mutex_trylock", pthread_mutex_t, mutex);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock) noexcept
{
    countLock();
    QSPRT_FORWARD_LOCK ("pthread_rwlock_rdlock", pthread_rwlock_t, lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock) noexcept
{
    countLock();
    QSPRT_FORWARD_LOCK ("pthread_rwlock_wrlock", pthread_rwlock_t, lock);
}

int pthread_rwlock_tryrdlock (pthread_rwlock_t* lock) noexcept
{
    countLock();
    QSPRT_FORWARD_LOCK ("pthread_rwlock_tryrdlock", pthread_rwlock_t, lock);
}

int pthread_rwlock_trywrlock (pthread_rwlock_t* lock) noexcept
{
    countLock();
    QSPRT_FORWARD_LOCK ("pthread_rwlock_trywrlock", pthread_rwlock_t, lock);
}
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// Returns null on failure, where the plain forms throw.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { countAllocation(); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { countAllocation(); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void operator delete (void* pointer) noexcept { release (pointer); }
void operator delete[] (void* pointer) noexcept { release (pointer); }
void operator delete (void* pointer, std::size_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept { release (pointer); }
void operator delete (void* pointer, std::align_val_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept { release (pointer); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept { release (pointer); }
