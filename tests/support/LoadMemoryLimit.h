// Makes the large pieces of memory a load takes fail above a size while it lives.
#pragma once

#include "engine/MLoadMemory.h"

namespace qsptest
{
class LoadMemoryLimit
{
public:
    explicit LoadMemoryLimit (std::size_t bytes) { MLoadMemory::failPiecesAbove (bytes); }
    ~LoadMemoryLimit() { MLoadMemory::removeLimit(); }

    LoadMemoryLimit (const LoadMemoryLimit&) = delete;
    LoadMemoryLimit& operator= (const LoadMemoryLimit&) = delete;
};
} // namespace qsptest
