// Loads a VST 2.4 module through our own host, plays one note and reports what
// the plug-in says about itself and what it rendered.
#include "Vst2Host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Asks the plug-in about itself, then starts it and plays one note. It returns 1 only when loading
// fails; a silent render still returns 0, with the peak printed for the reader to judge.
int main (int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : QSP_VST2_PLUGIN_PATH;
    Vst2Host host (path);
    if (! host.isLoaded())
    {
        std::fprintf (stderr, "vst2-probe: cannot load %s: %s\n", path, host.error().c_str());
        return 1;
    }

    std::printf ("module   %s\n", path);
    // The temporary strings live until printf returns, so their c_str() pointers stay valid for
    // the call.
    std::printf ("effect   %s by %s, version 0x%X, id 0x%X\n", host.stringOf (vst2abi::plug::getEffectName).c_str(),
                 host.stringOf (vst2abi::plug::getVendorString).c_str(), (unsigned) host.dispatch (vst2abi::plug::getVendorVersion),
                 (unsigned) host.get()->uniqueID);
    std::printf ("outputs  %d, parameters %d, programs %d\n", host.get()->numOutputs, host.get()->numParams,
                 host.get()->numPrograms);

    std::printf ("midi in  %d channels, tail %d samples, bypass taken %d\n",
                 (int) host.dispatch (vst2abi::plug::getNumMidiInputChannels),
                 (int) host.dispatch (vst2abi::plug::getTailSize), (int) host.dispatch (vst2abi::plug::setBypass, 0, 0));
    for (int pin = 0; pin < host.get()->numOutputs; pin += 2)
    {
        // Zeroed first, so a pin the plug-in doesn't describe prints an empty label and flags 0.
        vst2abi::PinProperties left {}, right {};
        host.dispatch (vst2abi::plug::getOutputProperties, pin, 0, &left);
        host.dispatch (vst2abi::plug::getOutputProperties, pin + 1, 0, &right);
        std::printf ("pins     %2d \"%s\" flags %d, %2d \"%s\" flags %d\n", pin, left.label, left.flags, pin + 1,
                     right.label, right.flags);
    }

    host.start (48000.0f, 512);
    float peak = 0.0f;
    // 94 blocks of 512 are 48128 frames, or 1.003 s at 48 kHz.
    for (int block = 0; block < 94; ++block) // about one second
    {
        std::vector<vst2abi::MidiEvent> events;
        if (block == 0)
            events.push_back (Vst2Host::midiEvent (0, 0x90, 60, 100));
        // Note-off for the same key at frame 47 * 512 = 24064, about half a second in, which
        // leaves the second half for the release.
        if (block == 47)
            events.push_back (Vst2Host::midiEvent (0, 0x80, 60, 0));
        host.process (events, 512);
        // Read inside the loop because the next process call replaces outputs. Taking the absolute
        // value lets a sample of -0.5 count as 0.5.
        for (int c = 0; c < 2; ++c)
            for (float v : host.outputs[(size_t) c])
                peak = std::max (peak, std::abs (v));
    }
    std::printf ("rendered 1 s at 48 kHz, main-bus peak %.4f\n", peak);
    return 0;
}
