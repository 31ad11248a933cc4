// Counts the heap calls a thread makes: this test program replaces operator new
// and delete and the C allocation functions, and counts every call made by a
// thread while it holds a counter. Not for sanitizer builds, whose allocators
// replace the same functions.
#pragma once

namespace qsprt
{
class AllocationCounter
{
public:
    /** Counts this thread's heap calls until destroyed. */
    AllocationCounter();
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    int allocations = 0; // new, malloc, calloc, realloc, aligned forms
    int frees = 0;       // delete, free
};
} // namespace qsprt
