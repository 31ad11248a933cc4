// The raw-sample buffer through which sound files convert what they read. Every
// reading thread (the loader, the streaming thread) has its own, so no reader
// waits for another and nothing is allocated per read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qsp
{
/** 44,100 frames of 24-bit stereo. */
inline constexpr std::size_t conversionScratchBytes = 264600;

/** The calling thread's scratch buffer of conversionScratchBytes bytes, allocated
    on the thread's first call and kept until the thread ends. */
std::uint8_t* conversionScratch();
} // namespace qsp
