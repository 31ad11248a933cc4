#include "gui/CLayoutText.h"

#include <cctype>
#include <string>
#include <string_view>
#include <utility>

namespace CLayoutText
{
namespace
{
/** Where the root element's start tag begins: the first "<" that opens neither a
    declaration, a processing instruction nor a comment; -1 when there is none. */
int rootStart (const juce::String& text)
{
    for (int i = text.indexOfChar ('<'); i >= 0; i = text.indexOfChar (i + 1, '<'))
    {
        const auto next = text[i + 1];
        if (next != '?' && next != '!')
            return i;
    }
    return -1;
}

bool startsWith (const std::string& text, size_t i, std::string_view prefix, bool ignoreCase = false)
{
    if (text.size() - i < prefix.size())
        return false;
    for (size_t k = 0; k < prefix.size(); ++k)
    {
        const char c = text[i + k];
        if (c != prefix[k] && ! (ignoreCase && std::tolower ((unsigned char) c) == prefix[k]))
            return false;
    }
    return true;
}

/** True when the text at i (just after an "&") completes a reference that JUCE's
    parser reads within the text: one of XML's named entities, or "#" with 1 to 12
    decimal or "#x" with 1 to 8 hexadecimal digits, then ";". */
bool isReference (const std::string& text, size_t i)
{
    for (const std::string_view name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        if (startsWith (text, i, name, true))
            return true;
    if (i >= text.size() || text[i] != '#')
        return false;
    const bool hex = i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X');
    size_t digits = 0;
    for (size_t j = i + (hex ? 2 : 1); j < text.size(); ++j, ++digits)
    {
        const auto c = (unsigned char) text[j];
        if (c == ';')
            return digits > 0 && digits <= (hex ? 8u : 12u);
        if (! (hex ? std::isxdigit (c) : std::isdigit (c)))
            return false;
    }
    return false;
}

/** The length of the comment or CDATA section that starts at i (to its end, or
    to the end of the text), or 0. */
size_t passedThrough (const std::string& text, size_t i)
{
    for (const auto& [open, close] : { std::pair<std::string_view, std::string_view> { "<!--", "-->" },
                                       std::pair<std::string_view, std::string_view> { "<![CDATA[", "]]>" } })
        if (startsWith (text, i, open))
        {
            const auto end = text.find (close, i + open.size());
            return (end == std::string::npos ? text.size() : end + close.size()) - i;
        }
    return 0;
}
} // namespace

// After a character reference the text ends in without its ";" ("...&#x26")
// JUCE's parser reads on past the end; entities a DTD declares are parsed again
// the same way. A layout needs neither, so any other "&" is the character itself.
juce::String withStrayAmpersandsEscaped (const juce::String& layout)
{
    const std::string text = layout.toStdString();
    if (text.find ('&') == std::string::npos)
        return layout;
    std::string result;
    result.reserve (text.size() + 64);
    for (size_t i = 0; i < text.size();)
    {
        if (const auto length = passedThrough (text, i); length > 0)
        {
            result.append (text, i, length);
            i += length;
            continue;
        }
        if (text[i] == '&' && ! isReference (text, i + 1))
            result += "&amp;";
        else
            result += text[i];
        ++i;
    }
    return juce::String::fromUTF8 (result.data(), (int) result.size());
}

juce::String withoutInnerProcessingInstructions (const juce::String& layout)
{
    const int root = rootStart (layout);
    if (root < 0 || layout.indexOf (root, "<?") < 0)
        return layout;

    juce::String result = layout.substring (0, root);
    int from = root;
    for (int open = layout.indexOf (from, "<?"); open >= 0; open = layout.indexOf (from, "<?"))
    {
        const int close = layout.indexOf (open + 2, "?>");
        if (close < 0)
            break; // unterminated: the parser reports it
        result += layout.substring (from, open);
        from = close + 2;
    }
    return result + layout.substring (from);
}
} // namespace CLayoutText
