// qsp-demo-panel <work folder>
// Draws the main demo's player panel and writes "background.png" and "layout.xml"
// (the layout document with its pictures inside, base-64 encoded) into the folder.
#include "DemoPanel.h"
#include "DemoPictures.h"

#include <iostream>

namespace
{
using namespace demo;

// Encodes in memory, so the same bytes can go to disk as the background or into the layout as
// text.
juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

std::vector<std::pair<int, juce::Image>> panelPictures()
{
    using pictures::Icon;
    // The button sizes are for one state. The image comes out twice as wide, so 100 by 30 gives
    // 200 by 30, while a 56-pixel knob strip of 64 frames is 56 by 3584.
    std::vector<std::pair<int, juce::Image>> list {
        { panel::bigKnob, pictures::knobStrip (56, panel::knobFrames) },
        { panel::smallKnob, pictures::knobStrip (40, panel::knobFrames) },
        { panel::faderThumb, pictures::faderThumb (34, 22) },
        { panel::meterBar, pictures::meterBar (8, 136) },
        { panel::sustainButton, pictures::noteButton ("SUSTAIN", 100, 30) },
        { panel::shortButton, pictures::noteButton ("SHORT", 100, 30) },
        { panel::previousGroup, pictures::iconButton (Icon::previous, {}, 24, 24) },
        { panel::nextGroup, pictures::iconButton (Icon::next, {}, 24, 24) },
        { panel::groupMenu, pictures::iconButton (Icon::menu, "GROUPS", 120, 24) },
        { panel::infoButton, pictures::iconButton (Icon::info, {}, 24, 24) },
        { panel::stopButton, pictures::iconButton (Icon::stop, {}, 24, 24) },
    };
    // Ids count up from 10 in table order, so reordering the effects moves their pictures too. Ten
    // fit before sustainButton at 20.
    for (size_t i = 0; i < panel::effects().size(); ++i)
        list.emplace_back (panel::firstEffectButton + (int) i, pictures::switchButton (panel::effects()[i].name, 78, 24));
    return list;
}

juce::String layoutDocument()
{
    juce::XmlElement player ("player");
    player.setAttribute ("width", panel::width);
    player.setAttribute ("height", panel::height);

    // Pictures come first: controls look theirs up when they are made.
    auto* images = player.createNewChildElement ("images");
    // JUCE's own base-64 form starts with the byte count and a dot and uses its own alphabet, so
    // it has to be read back with fromBase64Encoding.
    for (const auto& [id, image] : panelPictures())
        images->createNewChildElement (juce::String (id))->addTextElement (pngOf (image).toBase64Encoding());

    for (const auto& control : panel::controls())
    {
        auto* element = player.createNewChildElement (control.tag);
        element->setAttribute ("x", control.bounds.getX());
        element->setAttribute ("y", control.bounds.getY());
        element->setAttribute ("width", control.bounds.getWidth());
        element->setAttribute ("height", control.bounds.getHeight());
        // Set after the bounds, so a property called x, y, width or height would replace the value
        // taken from them.
        for (const auto& [name, value] : control.properties)
            element->setAttribute (name, value);
    }
    return player.toString();
}
} // namespace

// Exits with 2 for wrong arguments, 1 when output fails and 0 on success.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: qsp-demo-panel <work folder>\n";
        return 2;
    }
    // An absolute argument is taken as it is; a relative one starts at the current directory.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto background = pngOf (pictures::background());
    // Evaluation stops at the first failure, so the folder exists before either write, and a
    // failed layout write leaves the new background in place.
    if (! folder.createDirectory() || ! folder.getChildFile ("background.png").replaceWithData (background.getData(), background.getSize())
        || ! folder.getChildFile ("layout.xml").replaceWithText (layoutDocument()))
    {
        std::cerr << "qsp-demo-panel: cannot write into " << folder.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
