/*
 * Replaces the C allocation functions and the global operators new and delete for the whole
 * program, so that a call can be tallied before glibc serves it. A constructed counter puts itself
 * in a thread-local pointer, and the replacements look only at that pointer, so threads without a
 * counter simply forward. The destructor clears the pointer, which ends the tally for its thread.
 */
#include "AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

// glibc's own entry points, which the replacements below forward to.
extern "C" void* __libc_malloc (std::size_t size);
extern "C" void* __libc_calloc (std::size_t count, std::size_t size);
extern "C" void* __libc_realloc (void* pointer, std::size_t size);
extern "C" void* __libc_memalign (std::size_t alignment, std::size_t size);
extern "C" void __libc_free (void* pointer);

namespace
{
// Null while this thread is not counting. There is one slot and no nesting: a second counter on
// the same thread takes over from the first, and destroying either one ends the counting.
thread_local qsprt::AllocationCounter* counter = nullptr;

void countAllocation()
{
    if (counter != nullptr)
        ++counter->allocations;
}

void countFree (void* pointer)
{
    if (counter != nullptr && pointer != nullptr)
        ++counter->frees;
}

void* allocate (std::size_t size)
{
    countAllocation();
    // A size of 0 becomes 1, so a null result can only mean failure. Going straight to glibc, not
    // through the malloc replaced below, keeps one new from being tallied twice.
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

void release (void* pointer)
{
    countFree (pointer);
    // Plain and aligned blocks both come from glibc's heap, so this one call gives back either
    // kind.
    __libc_free (pointer);
}
} // namespace

namespace qsprt
{
AllocationCounter::AllocationCounter() { counter = this; }
AllocationCounter::~AllocationCounter() { counter = nullptr; }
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

void* realloc (void* pointer, std::size_t size)
{
    // A realloc is tallied as one allocation and never as a free, even when the block moves.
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
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// The nothrow forms bypass allocate because they must return null on failure, not throw.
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
