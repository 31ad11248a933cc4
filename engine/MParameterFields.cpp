/*
 * Accesses the members of a raw parameter block through table entries that give offset and type,
 * so a member can be chosen at run time. A name is resolved with find, and the entry it returns
 * goes to load or store, which exchange values as double; copyRelaxed and clearNonFinite walk a
 * whole table instead. The block pointer is untyped, so the table must describe the very struct it
 * points to, or the wrong bytes are touched.
 */
#include "engine/MParameterFields.h"

#include "engine/MRelaxed.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace MParameterFields
{
namespace
{
// Each pointer addresses the member of that type at the field's offset.
template <typename T>
T& fieldAt (void* block, const MParameterField& field)
{
    return *reinterpret_cast<T*> (static_cast<std::uint8_t*> (block) + field.offset);
}

template <typename T>
const T& fieldAt (const void* block, const MParameterField& field)
{
    return *reinterpret_cast<const T*> (static_cast<const std::uint8_t*> (block) + field.offset);
}

template <typename T>
bool storeInteger (void* block, const MParameterField& field, double value)
{
    // Both checks come before the cast because converting an out-of-range double to an integer is
    // undefined. For int32, 2147483647.0 is stored, while 2147483648.0 and 2.5 are refused and
    // leave the field as it was.
    if (value != std::trunc (value) || value < (double) std::numeric_limits<T>::min()
        || value > (double) std::numeric_limits<T>::max())
        return false;
    fieldAt<T> (block, field) = (T) value;
    return true;
}
} // namespace

const MParameterField* find (std::span<const MParameterField> fields, std::string_view name)
{
    // The match is exact and case-sensitive. The result points into the caller's table, so it
    // lives only as long as that table.
    for (const auto& field : fields)
        if (field.name == name)
            return &field;
    return nullptr;
}

double load (const void* block, const MParameterField& field)
{
    switch (field.type)
    {
        case MFieldType::i32: return (double) fieldAt<std::int32_t> (block, field);
        case MFieldType::u32: return (double) fieldAt<std::uint32_t> (block, field);
        case MFieldType::f32: return (double) fieldAt<float> (block, field);
        case MFieldType::u64: return (double) fieldAt<std::uint64_t> (block, field);
        case MFieldType::bytes: break;
    }
    return 0.0;
}

bool store (void* block, const MParameterField& field, double value)
{
    // Without this test a NaN would reach an f32 field, since its magnitude comparison below is
    // false for NaN.
    if (! std::isfinite (value))
        return false;

    switch (field.type)
    {
        case MFieldType::i32: return storeInteger<std::int32_t> (block, field, value);
        case MFieldType::u32: return storeInteger<std::uint32_t> (block, field, value);
        case MFieldType::u64:
            // 2^64 is the first double above the type's range.
            if (value >= 18446744073709551616.0)
                return false;
            // The shared range check cannot catch 2^64 itself, because the largest uint64 rounds
            // up to 2^64 as a double.
            return storeInteger<std::uint64_t> (block, field, value);
        case MFieldType::f32:
            if (std::abs (value) > (double) std::numeric_limits<float>::max())
                return false;
            fieldAt<float> (block, field) = (float) value;
            return true;
        case MFieldType::bytes: break;
    }
    return false;
}

void copyRelaxed (void* destination, const void* source, std::span<const MParameterField> fields)
{
    // Fields are replaced one at a time, so a concurrent reader can see new and old fields mixed.
    // The source is read plainly and must not change during the copy.
    for (const auto& field : fields)
    {
        switch (field.type)
        {
            case MFieldType::i32: qsp::relaxedStore (fieldAt<std::int32_t> (destination, field), fieldAt<std::int32_t> (source, field)); break;
            case MFieldType::u32: qsp::relaxedStore (fieldAt<std::uint32_t> (destination, field), fieldAt<std::uint32_t> (source, field)); break;
            case MFieldType::f32: qsp::relaxedStore (fieldAt<float> (destination, field), fieldAt<float> (source, field)); break;
            case MFieldType::u64: qsp::relaxedStore (fieldAt<std::uint64_t> (destination, field), fieldAt<std::uint64_t> (source, field)); break;
            case MFieldType::bytes:
                std::memcpy (static_cast<std::uint8_t*> (destination) + field.offset,
                             static_cast<const std::uint8_t*> (source) + field.offset, field.size);
                break;
        }
    }
}

void clearNonFinite (void* block, std::span<const MParameterField> fields)
{
    // Infinities are zeroed as well as NaN; finite values stay, however large. The accesses are
    // plain, so no other thread may use the block meanwhile.
    for (const auto& field : fields)
        if (field.type == MFieldType::f32 && ! std::isfinite (fieldAt<float> (block, field)))
            fieldAt<float> (block, field) = 0.0f;
}
} // namespace MParameterFields
