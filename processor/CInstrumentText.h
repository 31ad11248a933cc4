// Texts from instrument files (names, the layout, sample paths) as the framework's
// strings. They are meant to be UTF-8, but a file may hold any bytes, and JUCE
// reads a malformed UTF-8 sequence past the end of the text. Bytes that are not
// UTF-8 are read as Windows-1252, as JUCE itself does for text files.
#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace CInstrumentText
{
inline juce::String fromBytes (const std::string& bytes)
{
    return juce::String::createStringFromData (bytes.data(), (int) bytes.size());
}
} // namespace CInstrumentText
