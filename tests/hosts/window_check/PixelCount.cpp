// Counts pixels in a rectangle of a screenshot, for checks of what a window shows:
//   qsp_pixel_count colour <shot.png> <x> <y> <w> <h> <RRGGBB>   pixels of that colour (within 8 per channel)
//   qsp_pixel_count differ <a.png> <b.png> <x> <y> <w> <h>       pixels that differ by more than 24 in a channel
// Prints the count; exits 2 on bad arguments or unreadable pictures.
#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
constexpr int colourTolerance = 8;
constexpr int differenceThreshold = 24;

juce::Image load (const char* path)
{
    return juce::ImageFileFormat::loadFrom (juce::File::getCurrentWorkingDirectory().getChildFile (path));
}

int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}

juce::Rectangle<int> area (char** numbers, const juce::Image& image)
{
    return juce::Rectangle<int> (std::atoi (numbers[0]), std::atoi (numbers[1]), std::atoi (numbers[2]), std::atoi (numbers[3]))
        .getIntersection (image.getBounds());
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String mode (argc > 1 ? argv[1] : "");
    int count = 0;
    if (mode == "colour" && argc == 8)
    {
        const auto shot = load (argv[2]);
        if (! shot.isValid())
            return 2;
        const auto wanted = juce::Colour ((juce::uint32) (0xff000000u | juce::String (argv[7]).getHexValue32()));
        const auto rect = area (argv + 3, shot);
        for (int y = rect.getY(); y < rect.getBottom(); ++y)
            for (int x = rect.getX(); x < rect.getRight(); ++x)
                if (channelDistance (shot.getPixelAt (x, y), wanted) <= colourTolerance)
                    ++count;
    }
    else if (mode == "differ" && argc == 8)
    {
        const auto a = load (argv[2]), b = load (argv[3]);
        if (! a.isValid() || ! b.isValid())
            return 2;
        const auto rect = area (argv + 4, a).getIntersection (b.getBounds());
        for (int y = rect.getY(); y < rect.getBottom(); ++y)
            for (int x = rect.getX(); x < rect.getRight(); ++x)
                if (channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > differenceThreshold)
                    ++count;
    }
    else
    {
        std::cerr << "usage: qsp_pixel_count colour <shot.png> <x> <y> <w> <h> <RRGGBB>\n"
                     "       qsp_pixel_count differ <a.png> <b.png> <x> <y> <w> <h>\n";
        return 2;
    }
    std::cout << count << "\n";
    return 0;
}
