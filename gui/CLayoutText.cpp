#include "gui/CLayoutText.h"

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
} // namespace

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
