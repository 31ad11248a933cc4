// Checks a screenshot of the Standalone player: inside the player's window, at the
// panel's own size, lies the built-in panel picture with its keyboard drawn over it.
//   qsp_window_check <screenshot.png> <window geometry file> <background.png>
#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
int fail (const juce::String& why)
{
    std::cerr << "window check: " << why << "\n";
    return 1;
}

/** Mean absolute difference per channel between the picture's rows [0, rows) and the
    screenshot at the offset, over every third pixel. */
double difference (const juce::Image& shot, const juce::Image& picture, juce::Point<int> at, int rows)
{
    double total = 0.0;
    int count = 0;
    for (int y = 0; y < rows; y += 3)
        for (int x = 0; x < picture.getWidth(); x += 3)
        {
            const auto a = shot.getPixelAt (at.x + x, at.y + y), b = picture.getPixelAt (x, y);
            total += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                   + std::abs (a.getBlue() - b.getBlue());
            count += 3;
        }
    return total / count;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: qsp_window_check <screenshot.png> <window geometry file> <background.png>\n";
        return 2;
    }
    const juce::File shotFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto shot = juce::ImageFileFormat::loadFrom (shotFile);
    const auto picture = juce::ImageFileFormat::loadFrom (juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));
    std::cout << "screenshot: " << shotFile.getFullPathName() << "\n";
    if (! shot.isValid() || ! picture.isValid())
        return fail ("cannot read the screenshot or the panel picture");

    juce::StringArray numbers;
    numbers.addTokens (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]).loadFileAsString(), " \n", {});
    numbers.removeEmptyStrings();
    if (numbers.size() != 4)
        return fail ("the window geometry should be four numbers");
    const juce::Rectangle<int> window (numbers[0].getIntValue(), numbers[1].getIntValue(),
                                       numbers[2].getIntValue(), numbers[3].getIntValue());
    std::cout << "window: " << window.toString() << ", panel " << picture.getWidth() << " x " << picture.getHeight() << "\n";

    // The window holds the panel and no more than its frame and title bar.
    if (window.getWidth() < picture.getWidth() || window.getHeight() < picture.getHeight()
        || window.getWidth() > picture.getWidth() + 8 || window.getHeight() > picture.getHeight() + 40)
        return fail ("the window is not the panel's size");
    if (! shot.getBounds().contains (window))
        return fail ("the window lies outside the screen");

    // The header of the panel picture has no controls on it: find it in the window.
    constexpr int headerRows = 46;
    juce::Point<int> best;
    double bestDifference = 1.0e9;
    for (int y = window.getY(); y <= window.getBottom() - picture.getHeight(); ++y)
        for (int x = window.getX(); x <= window.getRight() - picture.getWidth(); ++x)
            if (const double d = difference (shot, picture, { x, y }, headerRows); d < bestDifference)
            {
                bestDifference = d;
                best = { x, y };
            }
    std::cout << "panel found at " << best.toString() << " (mean difference " << bestDifference << ")\n";
    if (bestDifference > 8.0)
        return fail ("the panel picture is not in the window");

    // Not blank: the keyboard's white keys are drawn along the bottom of the panel.
    int bright = 0, samples = 0;
    for (int x = 12; x < picture.getWidth() - 12; x += 2, ++samples)
        if (shot.getPixelAt (best.x + x, best.y + picture.getHeight() - 8).getBrightness() > 0.85f)
            ++bright;
    std::cout << "keyboard: " << bright << " of " << samples << " samples bright\n";
    if (bright < samples / 2)
        return fail ("no keyboard on the panel");

    std::cout << "the player panel is shown\n";
    return 0;
}
