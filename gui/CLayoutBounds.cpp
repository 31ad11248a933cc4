/*
 * Checks a layout against fixed limits in two stages. The first scans the raw text for nesting
 * depth and so can run before any parsing; the second takes the parsed root and checks its
 * controls. Both return a message for the first limit exceeded, or an empty string.
 */
#include "gui/CLayoutBounds.h"

#include "platform/QspLimits.h"

#include <string_view>

namespace CLayoutBounds
{
namespace
{
/** The position just after `close`, searched from `from`, or the end of the text. */
size_t after (std::string_view text, size_t from, std::string_view close)
{
    // Unterminated markup gives the text's length, which ends the caller's scan.
    const auto end = text.find (close, from);
    return end == std::string_view::npos ? text.size() : end + close.size();
}

/** The position just after the ">" that ends the markup starting at `from`: quoted
    texts and (for a document type) its bracketed internal part are passed over. */
size_t endOfMarkup (std::string_view text, size_t from)
{
    // In a document type such as "<!DOCTYPE a [<!ELEMENT a (b)>]>" the inner ">" comes while
    // brackets is 1, so only the last one ends the markup.
    int brackets = 0;
    for (size_t i = from; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '"' || c == '\'')
        {
            const auto close = text.find (c, i + 1);
            if (close == std::string_view::npos)
                return text.size();
            // The loop's own step then moves past the closing quote, so a ">" inside the quotes is
            // never examined.
            i = close;
        }
        else if (c == '[')
            ++brackets;
        else if (c == ']' && brackets > 0)
            --brackets;
        else if (c == '>' && brackets == 0)
            return i + 1;
    }
    return text.size();
}
} // namespace

juce::String depthProblem (const juce::String& layout)
{
    // The view points into the layout's own text without copying it. Scanning bytes is enough,
    // since no byte of a multi-byte UTF-8 character equals an ASCII sign.
    const std::string_view text (layout.toRawUTF8(), layout.getNumBytesAsUTF8());
    int depth = 0;
    for (size_t i = text.find ('<'); i != std::string_view::npos; i = text.find ('<', i))
    {
        // Comments and CDATA must be tested before the general "<!", which would also match them
        // and could stop at a ">" in their content.
        const auto rest = text.substr (i);
        if (rest.starts_with ("<!--"))
            i = after (text, i + 4, "-->");
        else if (rest.starts_with ("<![CDATA["))
            i = after (text, i + 9, "]]>");
        else if (rest.starts_with ("<?"))
            i = after (text, i + 2, "?>");
        else if (rest.starts_with ("<!"))
            i = endOfMarkup (text, i + 2);
        else if (rest.starts_with ("</"))
        {
            // A surplus end tag must not push the depth below 0, or later elements could nest
            // deeper unnoticed.
            depth = std::max (0, depth - 1);
            i = endOfMarkup (text, i + 2);
        }
        else
        {
            // Depth is counted before the tag's end is known, so an empty element one level too
            // deep is refused too. "<a><b/></a>" counts 1, 2, 1, 0.
            if (++depth > qsp::limits::maxLayoutDepth)
                return "The layout's elements are nested more than " + juce::String (qsp::limits::maxLayoutDepth) + " levels deep";
            i = endOfMarkup (text, i + 1);
            if (text[i - 1] == '>' && text[i - 2] == '/')
                --depth; // an empty element
        }
    }
    return {};
}

juce::String contentProblem (const juce::XmlElement& root)
{
    int controls = 0;
    for (const auto* child : root.getChildIterator())
    {
        // Only direct children of the root are looked at, and other tags are neither counted nor
        // measured.
        if (! isControlTag (child->getTagName()))
            continue;
        if (++controls > qsp::limits::maxLayoutControls)
            return "The layout has more than " + juce::String (qsp::limits::maxLayoutControls) + " controls";
        if ((size_t) child->getStringAttribute ("8").getNumBytesAsUTF8() > qsp::limits::maxControlTextBytes)
            return "The text of a control is longer than " + juce::String ((juce::int64) qsp::limits::maxControlTextBytes) + " bytes";
    }
    return {};
}

bool isControlTag (const juce::String& tag)
{
    for (const auto* control : { "label", "keyboard", "knob", "combo", "button", "fader", "meter", "vu" })
        if (tag.equalsIgnoreCase (control))
            return true;
    return false;
}
} // namespace CLayoutBounds
