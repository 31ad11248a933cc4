// The state blob: the instrument's path, its parameter block, the group count,
// the current group and every group's block.
#include "processor/CQSP.h"

#include <cstring>

void CQSP::getStateInformation (juce::MemoryBlock& destination)
{
    constexpr size_t maxPathBytes = 4096;
    const auto path = currentInstrumentPath.isEmpty() ? juce::String()
                                                      : juce::File (currentInstrumentPath).getFullPathName();
    char pathBytes[maxPathBytes] = {};
    path.copyToUTF8 (pathBytes, maxPathBytes);
    destination.append (pathBytes, std::strlen (pathBytes) + 1);

    destination.append (&instrument.params, sizeof (MInstrumentParams));
    const int32_t groupCount = (int32_t) instrument.groupCount();
    const int32_t current = (int32_t) instrument.currentGroupIndex();
    destination.append (&groupCount, sizeof (groupCount));
    destination.append (&current, sizeof (current));
    for (int i = 0; i < groupCount; ++i)
        destination.append (&instrument.groupAt (i)->params, sizeof (MGroupParams));
}

void CQSP::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto* bytes = static_cast<const char*> (data);
    const auto* end = bytes + sizeInBytes;
    const auto* zero = std::find (bytes, end, '\0');

    const auto path = juce::String::fromUTF8 (bytes, (int) (zero - bytes));
    const auto* engineStart = zero == end ? bytes : zero + 1;
    juce::MemoryBlock enginePart (engineStart, (size_t) (end - engineStart));

    if (path.isNotEmpty())
        loadInstrument (-1, path, enginePart, true);
}
