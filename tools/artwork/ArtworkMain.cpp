// Writes the built-in pictures into the folder given on the command line.
#include "tools/artwork/Artwork.h"

#include <iostream>

namespace
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    // A juce::FileOutputStream on an existing file starts at its end, so without this delete a
    // second run would add the new picture after the old one.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: qsp_artwork <resources folder>\n";
        return 2;
    }

    // getChildFile takes an absolute argument as it stands and resolves a relative one against the
    // working directory.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    const std::pair<const char*, juce::Image> pictures[] = {
        { "background.png", artwork::drawBackground() },
        { "button.png", artwork::drawButton() },
        { "fader.png", artwork::drawFaderThumb() },
        { "meter.png", artwork::drawMeterBar() },
        { "vu.png", artwork::drawVuStrip() },
    };

    for (const auto& [name, image] : pictures)
    {
        const auto file = folder.getChildFile (name);
        // The first failure ends the run with 1, against 2 for wrong usage; pictures written
        // before it stay in the folder.
        if (! writePng (image, file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        std::cout << file.getFullPathName() << " " << image.getWidth() << " x " << image.getHeight() << "\n";
    }
    return 0;
}
