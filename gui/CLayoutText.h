// The layout text as JUCE's XML parser can take it. JUCE 7.0.5's parser never
// returns from a processing instruction inside an element when text follows it
// ("<player><?x?>text</player>"): it skips the instruction, steps back to it to
// read the text, and skips it again. Processing instructions carry nothing a
// layout uses, so those after the start of the document's root are taken out.
// It also steps past the end of a text that ends in a character reference
// without its ";", so an "&" that begins no complete reference stands for itself.
#pragma once

#include <juce_core/juce_core.h>

namespace CLayoutText
{
/** The text without the processing instructions ("<?...?>") that follow the root
    element's start; the XML declaration and anything before the root stay. */
juce::String withoutInnerProcessingInstructions (const juce::String& layout);

/** The text with every "&" that begins neither one of XML's five named entities
    nor a character reference ended by ";" written as "&amp;", outside comments
    and CDATA sections. */
juce::String withStrayAmpersandsEscaped (const juce::String& layout);
} // namespace CLayoutText
