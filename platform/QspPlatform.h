// The operating-system services the engine and the processor rely on, behind one
// small interface with a POSIX and a Windows body.
#pragma once

#include "platform/QspLimits.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <semaphore>
#include <string>

namespace qsp
{
/** Milliseconds on a steady clock with an arbitrary origin (timeGetTime on Windows). */
double millisecondClock();

/** A plain mutex; the engine holds it only for short, bounded work. */
using Mutex = std::mutex;
using ScopedLock = std::lock_guard<std::mutex>;

/** A counting semaphore whose count never exceeds its maximum: a release at the
    maximum is dropped, as a Windows semaphore refuses it. release() never takes a
    lock and never waits (an atomic count and, when a waiter sleeps, one futex
    wake), so the audio thread may call it. */
class CountingSemaphore
{
public:
    /** The maximum is held to limits::maxSemaphoreCount. */
    CountingSemaphore (int initialCount, int maximumCount);

    /** Adds one to the count unless it is at the maximum; returns false then. */
    bool release();
    /** Waits until the count is above zero, then takes one. */
    void acquire();
    /** Waits at most the given time; returns false when nothing could be taken. */
    bool acquireFor (int milliseconds);
    int currentCount() const;

private:
    // The count as released and not yet taken: always at least the sleeping
    // semaphore's own count, so that one never passes the maximum.
    std::atomic<int> count;
    const int maximum;
    std::counting_semaphore<limits::maxSemaphoreCount> sleeper;
};

/** Raises the limit of simultaneously open files to at least the given number. */
bool raiseOpenFileLimit (int atLeast);

/** Opens a file by its UTF-8 path (through the wide-character name on Windows). */
std::FILE* openFileUtf8 (const std::string& utf8Path, const char* mode);

/** Positions a stream at an absolute 64-bit byte offset (fseek takes a 32-bit long on Windows);
    false when the offset is negative or the stream refuses it. */
bool seekFile (std::FILE* file, std::int64_t offset);

/** The stream's byte position, or -1 when it cannot be told. */
std::int64_t tellFile (std::FILE* file);

/** The byte size of the stream's file, with the position left where it was; -1
    when it cannot be found. */
std::int64_t fileSize (std::FILE* file);

/** The full path of the module (shared object, DLL or executable) holding this code. */
std::string thisModulePath();

/** The user's home (profile) folder, without a trailing separator. */
std::string userHomeFolder();
} // namespace qsp
