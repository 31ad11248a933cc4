// Player layouts: the built-in one, one with every kind of control and attribute
// and the pictures they show, and one in the document's other spellings.
#include "SeedWriter.h"

#include "engine/MDefaultLayout.h"

#include <juce_graphics/juce_graphics.h>

namespace qspseeds
{
namespace
{
// Returns a PNG as text, its upper half in the colour and the rest transparent. The halving rounds
// down: at 34 by 17, 8 rows are coloured and 9 stay clear.
juce::String picture (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear ({ 0, 0, width, height / 2 }, colour);
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream (image, stream);
    // MemoryBlock writes JUCE's own form, the byte count and a dot before the characters, so a
    // standard Base64 encoder is no substitute.
    return stream.getMemoryBlock().toBase64Encoding();
}

// Copies the text's UTF-8 bytes without the closing zero, so the seed ends where the document
// ends.
Bytes utf8 (const juce::String& text)
{
    const auto* start = text.toRawUTF8();
    return Bytes (start, start + text.getNumBytesAsUTF8());
}
} // namespace

void writeLayoutSeeds (SeedWriter& writer)
{
    // Taken from the engine when the seeds are made, so this seed follows changes to the built-in
    // layout.
    const auto& builtIn = MDefaultLayout::text();
    writer.write ("layout", "built-in.xml", Bytes (builtIn.begin(), builtIn.end()));

    // Knobs, combos and buttons come twice with different sets of attributes; the second knob, for
    // one, leaves out 1, 9 and 11 and so takes the paths for absent values.
    const juce::String everything =
        "<player width=\"640\" height=\"300\" website=\"https://www.brantwell.com\" 2x=\"0\">"
        "<images>"
        "<1>" + picture (32, 128, juce::Colours::red) + "</1>"
        "<2 2x=\"1\">" + picture (34, 17, juce::Colours::green) + "</2>"
        "<3>" + picture (31, 34, juce::Colours::blue) + "</3>"
        "<4>" + picture (2, 14, juce::Colours::yellow) + "</4>"
        "<5>" + picture (10, 60, juce::Colours::white) + "</5>"
        "</images>"
        "<label x=\"5\" y=\"5\" width=\"200\" height=\"20\" 5=\"36\" 6=\"DejaVu Sans\" 7=\"14.5\" 8=\"Quillon\" 16777957=\"ffff8000\"/>"
        "<keyboard x=\"0\" y=\"200\" width=\"640\" height=\"80\" 2=\"1\" 3=\"1\" 4=\"36,96\" 16797796=\"ffeeeeee\" 16797797=\"ff111111\"/>"
        "<knob x=\"10\" y=\"40\" 1=\"1\" 2=\"1\" 11=\"4\" 9=\"3\" 16782198=\"ff00ff00\" 16782197=\"ff0000ff\"/>"
        "<knob x=\"70\" y=\"40\" 2=\"5\"/>"
        "<combo x=\"130\" y=\"40\" width=\"120\" height=\"24\" 2=\"102\" 16779876=\"ffffffff\" 16780132=\"ff202020\"/>"
        "<combo x=\"130\" y=\"70\" width=\"120\" height=\"24\" 2=\"55\"/>"
        "<button x=\"260\" y=\"40\" 1=\"2\" 2=\"11\" 3=\"1\"/>"
        "<button x=\"300\" y=\"40\" width=\"60\" height=\"20\" 8=\"Note\" 10=\"64\" 16777572=\"ff333333\" 16777573=\"ffcc0000\"/>"
        "<fader x=\"370\" y=\"40\" width=\"31\" height=\"120\" 1=\"3\" 2=\"3\" 3=\"0\"/>"
        "<meter x=\"410\" y=\"40\" width=\"6\" height=\"100\" 1=\"4\" 2=\"1\" 3=\"1\" 4=\"-60,6\"/>"
        "<vu x=\"430\" y=\"40\" width=\"60\" height=\"60\" 1=\"5\" 11=\"6\" 4=\"-40,3\" 3=\"1\"/>"
        "</player>";
    writer.write ("layout", "everything.xml", utf8 (everything));

    // Mixes upper and lower case tags, entities, an unknown element holding a knob, and values out
    // of range or not numeric. The smiley is written as an entity, so the file itself stays ASCII.
    const juce::String spellings =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made by hand -->\n"
        "<PLAYER width=\"300\" height=\"120\"><Label 8=\"A &amp; B &#x263A;\" 7=\"99999\"/>"
        "<KNOB x=\"-20\" y=\"99999\" width=\"-4\" 11=\"0\"/><Button 8=\"&lt;go&gt;\" 10=\"abc\"/>"
        "<unknown a=\"b\"><knob/></unknown><images><x>not a picture</x></images></PLAYER>";
    writer.write ("layout", "spellings.xml", utf8 (spellings));
}
} // namespace qspseeds
