// Owned, zero-initialised, 32-byte aligned arrays of plain values, and the
// half spectra the convolver keeps. Allocation happens only in resize.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace fftconvolver
{
template <typename T>
class Buffer
{
    static_assert (std::is_trivially_copyable_v<T>);

public:
    Buffer() = default;
    explicit Buffer (size_t initialSize) { resize (initialSize); }
    virtual ~Buffer() { release(); }

    Buffer (const Buffer&) = delete;
    Buffer& operator= (const Buffer&) = delete;
    Buffer (Buffer&& other) noexcept { swap (other); }
    Buffer& operator= (Buffer&& other) noexcept
    {
        Buffer moved (std::move (other));
        swap (moved);
        return *this;
    }

    /** Reallocates only when the size changes; every value is zero afterwards. */
    void resize (size_t newSize)
    {
        if (newSize != count)
        {
            release();
            if (newSize > 0)
                values = static_cast<T*> (::operator new[] (newSize * sizeof (T), alignment));
            count = newSize;
        }
        clear();
    }

    void clear() noexcept
    {
        if (count > 0)
            std::memset (values, 0, count * sizeof (T));
    }

    void swap (Buffer& other) noexcept
    {
        std::swap (values, other.values);
        std::swap (count, other.count);
    }

    size_t size() const noexcept { return count; }
    T* data() noexcept { return values; }
    const T* data() const noexcept { return values; }
    T& operator[] (size_t index) noexcept { return values[index]; }
    const T& operator[] (size_t index) const noexcept { return values[index]; }

private:
    static constexpr std::align_val_t alignment { 32 };

    void release() noexcept
    {
        if (values != nullptr)
            ::operator delete[] (values, alignment);
        values = nullptr;
        count = 0;
    }

    T* values = nullptr;
    size_t count = 0;
};

/** Bins 0 … size−1 of a real signal's spectrum as separate real and imaginary parts. */
struct ComplexSpectrum
{
    explicit ComplexSpectrum (size_t binCount = 0) { resize (binCount); }

    void resize (size_t binCount)
    {
        size = binCount;
        re.resize (binCount);
        im.resize (binCount);
    }

    void clear() noexcept
    {
        re.clear();
        im.clear();
    }

    size_t size = 0;
    Buffer<float> re;
    Buffer<float> im;
};
} // namespace fftconvolver
