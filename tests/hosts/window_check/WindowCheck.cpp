// Checks a screenshot of the Standalone player: inside the player's window, at the
// panel's own size (times the editor's zoom), lies the built-in panel picture with
// its keyboard drawn over it.
//   qsp_window_check <screenshot.png> <window geometry file> <background.png> [zoom percent]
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
    screenshot at the offset, the picture's pixel (x, y) taken at (x, y) x scale,
    over every third pixel. */
double difference (const juce::Image& shot, const juce::Image& picture, juce::Point<int> at, int rows, double scale)
{
    double total = 0.0;
    int count = 0;
    for (int y = 0; y < rows; y += 3)
        for (int x = 0; x < picture.getWidth(); x += 3)
        {
            const auto a = shot.getPixelAt (at.x + (int) (x * scale), at.y + (int) (y * scale));
            const auto b = picture.getPixelAt (x, y);
            total += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                   + std::abs (a.getBlue() - b.getBlue());
            count += 3;
        }
    return total / count;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4 && argc != 5)
    {
        std::cerr << "usage: qsp_window_check <screenshot.png> <window geometry file> <background.png> [zoom percent]\n";
        return 2;
    }
    const double scale = argc == 5 ? juce::String (argv[4]).getDoubleValue() / 100.0 : 1.0;
    if (scale < 0.5 || scale > 4.0)
        return fail ("the zoom should be a percentage from 50 to 400");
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
    const int panelWidth = juce::roundToInt (picture.getWidth() * scale);
    const int panelHeight = juce::roundToInt (picture.getHeight() * scale);
    std::cout << "window: " << window.toString() << ", panel " << panelWidth << " x " << panelHeight << "\n";

    // The window holds the panel and no more than its frame and title bar.
    if (window.getWidth() < panelWidth || window.getHeight() < panelHeight
        || window.getWidth() > panelWidth + 8 || window.getHeight() > panelHeight + 40)
        return fail ("the window is not the panel's size");
    if (! shot.getBounds().contains (window))
        return fail ("the window lies outside the screen");

    // The header of the panel picture has no controls on it: find it in the window.
    constexpr int headerRows = 46;
    juce::Point<int> best;
    double bestDifference = 1.0e9;
    for (int y = window.getY(); y <= window.getBottom() - panelHeight; ++y)
        for (int x = window.getX(); x <= window.getRight() - panelWidth; ++x)
            if (const double d = difference (shot, picture, { x, y }, headerRows, scale); d < bestDifference)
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
        if (shot.getPixelAt (best.x + (int) (x * scale), best.y + (int) ((picture.getHeight() - 8) * scale)).getBrightness() > 0.85f)
            ++bright;
    std::cout << "keyboard: " << bright << " of " << samples << " samples bright\n";
    if (bright < samples / 2)
        return fail ("no keyboard on the panel");

    std::cout << "the player panel is shown\n";
    return 0;
}
