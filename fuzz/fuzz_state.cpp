// The plug-in's state restore under attack: the input is a state blob as a host
// hands it back. It is given to the real processor, which starts from a known
// instrument each time; the loading thread's work is waited for (missing samples
// are asked for and cancelled), then the processor plays and must stay finite, and
// the state it writes afterwards must be well-formed.
#include "FuzzCheck.h"
#include "FuzzDialogs.h"
#include "FuzzInputFile.h"
#include "FuzzInstruments.h"
#include "FuzzTarget.h"

#include "processor/CQSP.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace juce
{
// The message loop step of JUCE's Linux event loop: plug-ins are built without
// modal loops, so the target drives the queue itself.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
qspfuzz::SilentDialogs dialogs;
CQSP* plugin = nullptr;

void waitForLoads()
{
    const auto end = juce::Time::getMillisecondCounter() + 20000;
    while (plugin->loaderPool.getNumJobs() > 0 || plugin->isLoading)
    {
        QSP_FUZZ_CHECK (juce::Time::getMillisecondCounter() < end);
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

void play()
{
    juce::AudioBuffer<float> buffer (plugin->getTotalNumOutputChannels(), 256);
    for (int block = 0; block < 3; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
        if (block == 2)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        plugin->processBlock (buffer, midi);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                QSP_FUZZ_CHECK (std::isfinite (buffer.getSample (c, i)));
    }
}

// Either the engine as it is (the path with its zero byte, the instrument block,
// the group count and current group, one block per group) or, while a restore
// could not be applied (its file failed to load), that restore as it was given:
// its path and engine part.
void checkWrittenState (const std::uint8_t* input, std::size_t inputSize)
{
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    const auto* bytes = static_cast<const std::uint8_t*> (state.getData());
    const auto size = state.getSize();
    const auto pathBytes = std::strlen (reinterpret_cast<const char*> (bytes)) + 1;
    QSP_FUZZ_CHECK (pathBytes <= 4096 && pathBytes <= size);

    // A blob without a zero byte is all engine part.
    const auto* inputZero = std::find (input, input + inputSize, 0);
    const auto* enginePart = inputZero == input + inputSize ? input : inputZero + 1;
    if (size - pathBytes == (std::size_t) (input + inputSize - enginePart) && std::equal (bytes + pathBytes, bytes + size, enginePart))
        return;

    std::int32_t groups = -1;
    QSP_FUZZ_CHECK (size >= pathBytes + 600);
    std::memcpy (&groups, bytes + pathBytes + 592, 4);
    QSP_FUZZ_CHECK (groups >= 0 && size == pathBytes + 600 + 580 * (std::size_t) groups);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The plug-in's settings, and so its library, live in a home of this run's own.
    setenv ("HOME", qspfuzz::scratchFolder().c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (qspfuzz::scratchFolder() + "/.config").c_str(), 1);
    qspfuzz::writeStateInstruments();

    // JUCE and the processor stay up until the process ends: shut down from static
    // destructors they would outlive JUCE's own singletons.
    static const auto* juce = new juce::ScopedJuceInitialiser_GUI();
    plugin = new CQSP();
    plugin->dialogs = &dialogs;
    plugin->prepareToPlay (44100.0, 256);
    return juce != nullptr ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The same start for every input: three.qse freshly loaded with its own settings
    // (a request for the instrument already asked for would load nothing).
    for (const char* start : { "one.qse", "three.qse" })
    {
        plugin->loadInstrument (-1, qspfuzz::stateInstrumentPath (start), {}, false);
        waitForLoads();
    }

    plugin->setStateInformation (data, (int) size);
    waitForLoads();
    play();
    checkWrittenState (data, size);
    return 0;
}
