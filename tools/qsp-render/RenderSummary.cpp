/*
 * Formats the result of a render as text, JSON or warning lines, and draws the progress line while
 * it runs. The describing functions only read a finished RenderReport and return strings, leaving
 * the printing to the caller. ProgressBar writes to standard error itself and keeps the time of
 * its last drawing, so show can be called for every block and finish once at the end.
 */
#include "RenderSummary.h"

#include <sys/resource.h>
#include <unistd.h>

namespace
{
// Gain 1.0 is 0 dB and 0.5 about -6.02 dB. Zero has no logarithm, so silence is given as minus
// infinity explicitly.
double toDb (double gain)
{
    return gain > 0.0 ? 20.0 * std::log10 (gain) : -std::numeric_limits<double>::infinity();
}

/** JSON has no infinity: silence is null. */
juce::var dbValue (double gain)
{
    // Rounded to two decimals by scaling: 0.5 gives -6.0206, then -602, then -6.02. An empty var
    // is written as null.
    return gain > 0.0 ? juce::var (std::round (toDb (gain) * 100.0) / 100.0) : juce::var();
}

// Frame 12345 at 48000 Hz reads "0.257 s".
juce::String seconds (std::int64_t frame, double rate)
{
    return juce::String ((double) frame / rate, 3) + " s";
}

constexpr double redrawMs = 100.0;
} // namespace

bool RenderReport::clipped() const
{
    return std::any_of (buses.begin(), buses.end(), [] (const BusLevels& bus) { return bus.clippedSamples() > 0; });
}

juce::String describeText (const RenderReport& report)
{
    juce::String text;
    text << "played " << report.instrument << "\n";
    const auto format = report.format == RenderOptions::SampleFormat::float32 ? "32-bit float" : "24-bit";
    for (const auto& file : report.files)
        text << "wrote " << file.getFullPathName() << ": " << juce::String (report.seconds(), 2) << " s, " << format << ", "
             << juce::String (report.sampleRate, 0) << " Hz\n";
    for (const auto& bus : report.buses)
    {
        // Six characters fit the longest name, "Aux 15", so the columns line up for every bus.
        text << "  " << busName (bus.bus()).paddedRight (' ', 6) << " peak " << juce::String (toDb (bus.peak()), 1).paddedLeft (' ', 7)
             << " dBFS  rms " << juce::String (toDb (bus.rms()), 1).paddedLeft (' ', 7) << " dBFS  clipped "
             << juce::String (bus.clippedSamples());
        if (bus.clippedSamples() > 0)
            text << " (first at " << seconds (bus.firstClippedFrame(), report.sampleRate) << ")";
        text << "\n";
    }
    text << "voices used: " << report.voicesUsed << " at most; real-time factor " << juce::String (report.realTimeFactor(), 1)
         << " x; peak memory " << juce::String ((double) report.peakMemoryBytes / (1024.0 * 1024.0), 1) << " MiB\n";
    if (! report.missingSamples.empty())
        text << "missing samples: " << (int) report.missingSamples.size() << " (rendered without them)\n";
    return text;
}

juce::String describeJson (const RenderReport& report)
{
    auto* root = new juce::DynamicObject();
    // The var holds a reference to the object and frees it at the end, so root stays valid as long
    // as document does.
    const juce::var document (root);

    root->setProperty ("instrument", report.instrument);
    juce::Array<juce::var> files;
    for (const auto& file : report.files)
        files.add (file.getFullPathName());
    // The array is copied into the property, so it has to be filled before this line; the same
    // goes for buses and missing below.
    root->setProperty ("files", files);
    root->setProperty ("seconds", report.seconds());
    // var has no constructor for every 64-bit type; where std::int64_t is long, the conversion
    // would be ambiguous without the cast.
    root->setProperty ("frames", (juce::int64) report.frames);
    root->setProperty ("sampleRate", report.sampleRate);
    root->setProperty ("format", report.format == RenderOptions::SampleFormat::float32 ? "float32" : "int24");

    juce::Array<juce::var> buses;
    for (const auto& bus : report.buses)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("bus", bus.bus());
        entry->setProperty ("name", busName (bus.bus()));
        entry->setProperty ("channels", (int) bus.channels().size());
        entry->setProperty ("peakDb", dbValue (bus.peak()));
        entry->setProperty ("rmsDb", dbValue (bus.rms()));
        entry->setProperty ("clippedSamples", (juce::int64) bus.clippedSamples());
        // A negative frame means that nothing clipped and becomes null, which keeps it apart from
        // a clip at 0 seconds.
        entry->setProperty ("firstClipSeconds", bus.firstClippedFrame() < 0 ? juce::var()
                                                                            : juce::var ((double) bus.firstClippedFrame() / report.sampleRate));
        buses.add (juce::var (entry));
    }
    root->setProperty ("buses", buses);
    root->setProperty ("voicesUsed", report.voicesUsed);
    root->setProperty ("realTimeFactor", report.realTimeFactor());

    juce::Array<juce::var> missing;
    for (const auto& sample : report.missingSamples)
    {
        auto* entry = new juce::DynamicObject();
        // Decoded explicitly, because juce::String's plain const char* constructor expects ASCII.
        entry->setProperty ("group", juce::String::fromUTF8 (sample.group.c_str()));
        entry->setProperty ("path", juce::String::fromUTF8 (sample.path.c_str()));
        missing.add (juce::var (entry));
    }
    root->setProperty ("missingSamples", missing);
    root->setProperty ("peakMemoryBytes", (juce::int64) report.peakMemoryBytes);
    return juce::JSON::toString (document) + "\n";
}

juce::StringArray clipWarnings (const RenderReport& report)
{
    juce::StringArray warnings;
    for (const auto& bus : report.buses)
        if (bus.clippedSamples() > 0)
            warnings.add (busName (bus.bus()) + " clipped: " + juce::String (bus.clippedSamples()) + " samples at full scale, the first at "
                          + seconds (bus.firstClippedFrame(), report.sampleRate) + "; lower the instrument's gain");
    return warnings;
}

std::int64_t peakMemoryBytes()
{
    // Zeroed first, so that a failed getrusage yields 0. The peak never falls, so a call after the
    // render covers the whole run.
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (std::int64_t) usage.ru_maxrss * 1024; // kilobytes on Linux
}

// The clock for the remaining time starts here, so construct the bar right before the render. With
// standard error redirected to a file or pipe nothing is drawn.
ProgressBar::ProgressBar (bool wanted)
    : onTerminal (wanted && isatty (fileno (stderr)) != 0), startedMs (juce::Time::getMillisecondCounterHiRes())
{
}

void ProgressBar::show (std::int64_t framesDone, std::int64_t totalFrames, double sampleRate)
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    // The last update is drawn even if it comes within the redraw interval, so the bar can reach
    // 100%. The first one always passes because lastDrawnMs starts far in the past. A total of
    // zero is turned away before it becomes a divisor.
    if (! onTerminal || totalFrames <= 0 || (now - lastDrawnMs < redrawMs && framesDone < totalFrames))
        return;
    lastDrawnMs = now;
    shown = true;

    // With 12000 of 48000 frames done after 2 s, the fraction is 0.25, 7 of 30 cells are filled,
    // and 2 * 0.75 / 0.25 = 6 s are left. framesDone should not exceed totalFrames, which keeps 30
    // - filled from going negative.
    const double fraction = (double) framesDone / (double) totalFrames;
    const int filled = (int) (fraction * 30.0);
    const double elapsed = (now - startedMs) / 1000.0;
    juce::String left = "--";
    if (fraction > 0.0)
        left = juce::String (juce::roundToInt (elapsed * (1.0 - fraction) / fraction)) + " s left";
    // The carriage return redraws over the same line; the trailing blanks cover what a slightly
    // longer text left behind.
    std::fprintf (stderr, "\r[%s%s] %3d%%  %.1f of %.1f s  %s   ", std::string ((size_t) filled, '#').c_str(),
                  std::string ((size_t) (30 - filled), ' ').c_str(), (int) (fraction * 100.0),
                  (double) framesDone / sampleRate, (double) totalFrames / sampleRate, left.toRawUTF8());
    std::fflush (stderr);
}

void ProgressBar::finish()
{
    // Erases the line only if one was drawn, so redirected output gets no escape codes.
    if (shown)
        std::fprintf (stderr, "\r\033[K");
}
