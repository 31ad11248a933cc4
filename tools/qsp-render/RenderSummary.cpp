#include "RenderSummary.h"

#include <cstdio>
#include <unistd.h>

namespace
{
double toDb (double gain)
{
    return gain > 0.0 ? 20.0 * std::log10 (gain) : -std::numeric_limits<double>::infinity();
}
} // namespace

void printRenderSummary (const juce::AudioBuffer<float>& audio, double sampleRate, int voicesUsed,
                         double wallSeconds, const juce::File& written)
{
    const double seconds = audio.getNumSamples() / sampleRate;
    std::printf ("wrote %s: %.2f s, %d channels, %.0f Hz\n", written.getFullPathName().toRawUTF8(), seconds,
                 audio.getNumChannels(), sampleRate);
    for (int pair = 0; pair * 2 < audio.getNumChannels(); ++pair)
    {
        double peak = 0.0, energy = 0.0;
        const int last = std::min (audio.getNumChannels(), 2 * pair + 2);
        for (int c = 2 * pair; c < last; ++c)
        {
            peak = std::max (peak, (double) audio.getMagnitude (c, 0, audio.getNumSamples()));
            const double rms = audio.getRMSLevel (c, 0, audio.getNumSamples());
            energy += rms * rms;
        }
        const double rms = std::sqrt (energy / (last - 2 * pair));
        std::printf ("  %-6s peak %7.1f dBFS  rms %7.1f dBFS\n", pair == 0 ? "Main" : ("Aux " + std::to_string (pair)).c_str(),
                     toDb (peak), toDb (rms));
    }
    std::printf ("voices used: %d at most; real-time factor %.1f x\n", voicesUsed,
                 wallSeconds > 0.0 ? seconds / wallSeconds : 0.0);
}

ProgressBar::ProgressBar() : onTerminal (isatty (fileno (stderr)) != 0) {}

void ProgressBar::show (double fraction)
{
    const int percent = (int) (fraction * 100.0);
    if (! onTerminal || percent == lastShown)
        return;
    lastShown = percent;
    const int filled = percent * 40 / 100;
    std::fprintf (stderr, "\r[%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(),
                  std::string ((size_t) (40 - filled), ' ').c_str(), percent);
    std::fflush (stderr);
}

void ProgressBar::finish()
{
    if (onTerminal && lastShown >= 0)
        std::fprintf (stderr, "\n");
}
