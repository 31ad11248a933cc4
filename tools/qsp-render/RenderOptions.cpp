/*
 * Turns the command-line arguments into a RenderOptions and works out the channels and stereo
 * pairs that follow from it. parse walks the arguments once: a flag sets a bool through a table,
 * and any other option takes the next argument, which the number, range and bus helpers check. The
 * first refusal fills the error text and ends the parse, leaving the options half filled, so they
 * are of use only after success. Rules that tie two options together are checked after the walk,
 * so the order of the options does not matter.
 */
#include "RenderOptions.h"

#include "platform/QspLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace
{
using qsp::limits::maxRenderBlock, qsp::limits::maxRenderRate, qsp::limits::maxRenderTailSeconds;
using qsp::limits::minRenderBlock, qsp::limits::minRenderRate, qsp::limits::minRenderTailSeconds;
// A render writes at most every channel of every bus.
constexpr int minChannels = 1, maxChannels = 2 * RenderOptions::busCount;

// Each name here needs its own branch in parse: one without a branch would swallow its value and
// be silently ignored.
const juce::StringArray valueOptions { "instrument", "state", "midi", "out", "rate", "block", "channels", "tail", "buses", "format" };

struct Flag
{
    const char* name;
    bool RenderOptions::*member;
};
// A new on/off option needs only a bool member and a row here, since parse sets the member through
// the pointer.
const Flag flags[] = {
    { "stems", &RenderOptions::stems },
    { "allow-missing", &RenderOptions::allowMissing },
    { "quiet", &RenderOptions::quiet },
    { "json", &RenderOptions::json },
};

bool parseNumber (const juce::String& text, double& value)
{
    // Kept in a local because end points into its characters and is read after the call to strtod.
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;
    char* end = nullptr;
    value = std::strtod (trimmed.toRawUTF8(), &end);
    // The whole text must be used up, so "12x" fails at the x; "1e999" overflows to infinity and
    // "nan" parses, and both are refused as not finite.
    return end != nullptr && *end == '\0' && std::isfinite (value);
}

// On failure value is left as it was and error names the option. Text is read as a double even for
// whole numbers, so "5e2" gives a block of 500 while "0.5" is refused.
template <typename Number>
bool parseInRange (const juce::String& option, const juce::String& text, Number low, Number high, const char* unit,
                   Number& value, juce::String& error)
{
    double parsed = 0.0;
    const bool whole = std::is_integral_v<Number>;
    if (! parseNumber (text, parsed) || (whole && parsed != std::floor (parsed)))
    {
        error = "--" + option + " takes " + (whole ? "a whole number" : "a number") + ", not '" + text + "'";
        return false;
    }
    // The range is checked on the double, before the cast below: converting a double that does not
    // fit an int is undefined.
    if (parsed < (double) low || parsed > (double) high)
    {
        error = "--" + option + " must lie between " + juce::String (low) + " and " + juce::String (high) + " " + unit
              + " (got " + text.trim() + ")";
        return false;
    }
    value = (Number) parsed;
    return true;
}

/** "0,2-4" or "main,aux2": bus numbers, 0 the main bus; each once, in the order given. */
bool parseBuses (const juce::String& text, std::vector<int>& buses, juce::String& error)
{
    buses.clear();
    const auto refuse = [&error, &text]
    {
        error = "--buses takes bus numbers from 0 (Main) to " + juce::String (RenderOptions::busCount - 1)
              + " (Aux 15), separated by commas, ranges as 2-5; not '" + text + "'";
        return false;
    };
    const auto busNumber = [] (juce::String item, int& bus)
    {
        item = item.trim().toLowerCase();
        if (item == "main")
            item = "0";
        else if (item.startsWith ("aux"))
            item = item.substring (3);
        // Two digits at most keep the conversion far from overflow, and the busCount test then
        // refuses 16 to 99. A bare "aux" has become empty by now and is refused too.
        if (item.isEmpty() || ! item.containsOnly ("0123456789") || item.length() > 2)
            return false;
        bus = item.getIntValue();
        return bus < RenderOptions::busCount;
    };

    for (const auto& item : juce::StringArray::fromTokens (text, ",", ""))
    {
        int first = 0, last = 0;
        const auto dash = item.indexOfChar ('-');
        // Only the first dash splits, so "1-2-3" leaves "2-3" as the upper end and is refused, as
        // are "-3" and "2-" with their empty halves. Names work in ranges: "main-aux2" is 0 to 2.
        if (dash < 0 ? ! busNumber (item, first) : ! busNumber (item.substring (0, dash), first)
                                                   || ! busNumber (item.substring (dash + 1), last))
            return refuse();
        if (dash < 0)
            last = first;
        if (last < first)
            return refuse();
        // "3,1-3" gives 3, 1, 2: the repeated 3 keeps its first place.
        for (int bus = first; bus <= last; ++bus)
            if (std::find (buses.begin(), buses.end(), bus) == buses.end())
                buses.push_back (bus);
    }
    // Empty text yields no items at all, so the loop never refuses it; this does, and keeps the
    // list from being empty after success.
    return ! buses.empty() || refuse();
}
} // namespace

juce::String busName (int bus)
{
    return bus == 0 ? juce::String ("Main") : "Aux " + juce::String (bus);
}

// Follows the order of buses, so buses 2,0 give channels 4, 5, 0, 1. A channel count cuts the list
// short: 3 channels over buses 0 and 1 give 0, 1, 2.
std::vector<int> RenderOptions::writtenChannels() const
{
    std::vector<int> written;
    for (const int bus : buses)
        for (const int channel : { 2 * bus, 2 * bus + 1 })
            if (! channels || (int) written.size() < *channels)
                written.push_back (channel);
    return written;
}

int RenderOptions::enabledPairs() const
{
    // Buses 0 and 4 need 5 pairs, the unchosen ones between included. The list must not be empty,
    // which the default and parse both ensure.
    return *std::max_element (buses.begin(), buses.end()) + 1;
}

const char* RenderOptions::usage()
{
    // The ranges and defaults are typed out by hand, so a change to the limits or to the member
    // defaults has to be repeated here.
    return "usage: qsp-render [--instrument FILE.qse] [--state BLOB] [--midi FILE.mid] [--out FILE.wav]\n"
           "                  [--rate HZ] [--block FRAMES] [--tail SECONDS] [--channels N | --buses LIST]\n"
           "                  [--stems] [--format int24|float32] [--allow-missing] [--quiet] [--json]\n"
           "  --rate      8000 to 384000 Hz (48000)      --block     1 to 65536 frames (512)\n"
           "  --tail      0 to 86400 s after the last event (3)\n"
           "  --channels  1 to 32: the first N output channels (2, the main bus)\n"
           "  --buses     the buses to write, 0 (Main) to 15, e.g. 0,2-4 or main,aux1 (0)\n"
           "  --stems     one file per bus, named after the output file: song-main.wav, song-aux1.wav\n"
           "  --format    int24 (the default) or float32 samples\n"
           "  --allow-missing  render even when samples of the instrument cannot be opened\n"
           "  --quiet     print errors only (and the JSON summary with --json)\n"
           "  --json      print the summary as JSON on standard output\n";
}

bool RenderOptions::parse (const juce::StringArray& arguments, RenderOptions& options, juce::String& error)
{
    bool busesGiven = false;
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        if (argument == "--help" || argument == "-h")
        {
            // Ends the parse at once: later arguments are not looked at and the checks after the
            // loop are skipped.
            options.help = true;
            return true;
        }
        if (! argument.startsWith ("--"))
        {
            error = "unexpected argument " + argument + " (see --help)";
            return false;
        }
        const auto key = argument.substring (2);
        if (const auto flag = std::find_if (std::begin (flags), std::end (flags), [&key] (const Flag& f) { return key == f.name; });
            flag != std::end (flags))
        {
            options.*(flag->member) = true;
            continue;
        }
        if (! valueOptions.contains (key))
        {
            error = "unknown option " + argument + " (see --help)";
            return false;
        }
        if (i + 1 >= arguments.size())
        {
            error = argument + " needs a value (see --help)";
            return false;
        }

        // Steps past the value so that the loop goes on with the next option. The value is taken
        // as it stands, even when it begins with dashes.
        const auto& value = arguments[++i];
        bool ok = true;
        if (key == "instrument")
            options.instrument = value;
        else if (key == "state")
            options.state = value;
        else if (key == "midi")
            options.midi = value;
        else if (key == "out")
            options.out = value;
        else if (key == "rate")
            ok = parseInRange (key, value, minRenderRate, maxRenderRate, "Hz", options.sampleRate, error);
        else if (key == "block")
            ok = parseInRange (key, value, minRenderBlock, maxRenderBlock, "frames", options.blockSize, error);
        else if (key == "tail")
            ok = parseInRange (key, value, minRenderTailSeconds, maxRenderTailSeconds, "seconds", options.tailSeconds, error);
        else if (key == "channels")
        {
            int count = 0;
            ok = parseInRange (key, value, minChannels, maxChannels, "channels", count, error);
            options.channels = count;
        }
        else if (key == "buses")
        {
            ok = parseBuses (value, options.buses, error);
            // The list itself cannot tell whether --buses was given, because it holds the main bus
            // by default.
            busesGiven = true;
        }
        else if (key == "format")
        {
            ok = value == "int24" || value == "float32";
            options.format = value == "float32" ? SampleFormat::float32 : SampleFormat::int24;
            if (! ok)
                error = "--format takes int24 or float32, not '" + value + "'";
        }
        if (! ok)
            return false;
    }

    if (options.channels && busesGiven)
    {
        error = "--channels and --buses choose the same thing; give one of them";
        return false;
    }
    if (options.channels)
    {
        // The buses follow from the count, rounded up to whole pairs: 3 channels give buses 0 and
        // 1, and writtenChannels then drops the last channel.
        options.buses.clear();
        for (int bus = 0; 2 * bus < *options.channels; ++bus)
            options.buses.push_back (bus);
    }
    if (options.stems && options.channels && *options.channels % 2 != 0)
    {
        error = "--stems writes whole stereo buses; --channels must be even with it";
        return false;
    }
    return true;
}
