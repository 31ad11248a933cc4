// The readers under attack take paths, so each input is written to a file of this
// process's own (in memory where the system offers /dev/shm); it goes with the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qspfuzz
{
/** A folder of this process's own, created on first use and removed at exit. */
const std::string& scratchFolder();

/** Writes the bytes to the named file inside scratchFolder() and returns its path. */
std::string writeInput (const std::string& fileName, const std::uint8_t* data, std::size_t size);
} // namespace qspfuzz
