// Compiled for the baseline instruction set, unlike MVoiceWide.cpp: this is
// what asks whether the processor has AVX2 before any of that unit runs.
#include "engine/MVoiceWide.h"

bool MVoiceWide::available() noexcept
{
#if QSP_HAS_WIDE
    static const bool avx2 = __builtin_cpu_supports ("avx2") != 0;
    return avx2;
#else
    return false;
#endif
}
