// The bounds a layout document is held to before the panel builds it: how deep its
// elements nest (checked on the text, as the parser recurses once per level), how
// many controls it lists and how long their texts are (each control is painted, and
// painting a text costs many times its size).
#pragma once

#include <juce_core/juce_core.h>

namespace CLayoutBounds
{
/** Why the text cannot be parsed safely (its elements nest deeper than the limit),
    or an empty text. Comments, CDATA sections, declarations and quoted attribute
    values open no element. */
juce::String depthProblem (const juce::String& layout);

/** Why the document's root may not be built (more controls than the limit, or a
    control's text longer than the limit), or an empty text. */
juce::String contentProblem (const juce::XmlElement& root);

/** True for the tags that create a control (compared without regard to case). */
bool isControlTag (const juce::String& tag);
} // namespace CLayoutBounds
