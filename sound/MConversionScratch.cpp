#include "sound/MConversionScratch.h"

#include <memory>

namespace qsp
{
std::uint8_t* conversionScratch()
{
    // A heap block per thread rather than a thread_local array: threads that never
    // read sound files (host threads) must not carry 264 KB of thread storage.
    thread_local const std::unique_ptr<std::uint8_t[]> buffer (new std::uint8_t[conversionScratchBytes]);
    return buffer.get();
}
} // namespace qsp
