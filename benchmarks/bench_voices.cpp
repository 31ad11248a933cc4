// Voice rendering cost: nanoseconds per voice-sample by interpolation, voice kind,
// voice count, sample width and renderer (block renderer or per-sample reference).
// Rendering here runs far faster than real time, so between blocks, off the
// clock, the streaming thread is given time to catch up: the figures are the
// audio thread's cost of rendering, not the disk's.
#include "support/EngineFixture.h"
#include "support/QspTestSignals.h"
#include "support/TempFolder.h"
#include "support/WavFixture.h"

#include <benchmark/benchmark.h>

#include "engine/MDSVoice.h"

#include <memory>
#include <thread>

using namespace qsptest;

namespace
{
const std::string& noiseWav()
{
    static TempFolder folder;
    static const std::string path = folder.write ("noise.wav", makeWav (WavSpec (16, 2, noise (2 * 400000, 1, 0.3f))));
    return path;
}

void renderVoices (benchmark::State& state)
{
    const int interpolation = (int) state.range (0);
    const bool streaming = state.range (1) != 0;
    const int voiceCount = (int) state.range (2);
    const bool sixteenBit = state.range (3) != 0;
    const bool reference = state.range (4) != 0;

    MInstrument instrument;
    setUp (instrument, { .streaming = streaming, .sixteenBit = sixteenBit, .polyphony = voiceCount });
    instrument.params.interpolation = interpolation;
    instrument.referenceRenderer = reference;
    auto* sample = addWavSample (instrument, *instrument.groupAt (0), noiseWav(), [] (MSampleParams& p)
    {
        flatVoice (p);
        p.loopMode = storedNumber (MLoopMode::loop);
        p.loopStart = 1000;
        p.loopEnd = 399000;
        p.gainDb = -30.0f;
    });
    for (int v = 0; v < voiceCount; ++v)
        startVoice (instrument, sample, 48 + v % 24); // pitch ratios 0.5 to 1.9

    constexpr int blockSize = 512;
    std::vector<float> left (blockSize), right (blockSize);
    float* channels[] = { left.data(), right.data() };
    const auto streamingBehind = [&instrument]
    {
        for (const auto& voice : instrument.voices)
            if (const auto* streamed = dynamic_cast<const MDSVoice*> (voice.get()); streamed != nullptr && streamed->isActive()
                && streamed->refillsOutstanding())
                return true;
        return false;
    };
    for (auto _ : state)
    {
        instrument.render (channels, 2, blockSize);
        benchmark::DoNotOptimize (left.data());
        if (streaming)
        {
            state.PauseTiming();
            while (streamingBehind())
                std::this_thread::yield();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed (state.iterations() * blockSize * voiceCount);
    state.SetLabel (std::string (streaming ? "streaming " : "memory ") + (sixteenBit ? "16-bit" : "float")
                    + (reference ? ", per-sample reference" : ", block renderer"));
}
} // namespace

BENCHMARK (renderVoices)
    ->ArgNames ({ "interp", "stream", "voices", "int16", "reference" })
    ->ArgsProduct ({ { 0, 1, 2 }, { 0, 1 }, { 32, 64, 128, 256 }, { 1, 0 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);

namespace
{
// The whole engine as the plug-in runs it: 256 voices, every effect stage on, at
// 48 kHz. The counter is the real-time factor of one core (audio seconds per CPU second).
void renderWholeInstrument (benchmark::State& state)
{
    const bool reference = state.range (0) != 0;
    MInstrument instrument;
    setUp (instrument, { .polyphony = 256, .sampleRate = 48000.0f });
    auto& p = instrument.params;
    p.distortionOn = p.convolutionOn = p.delayOn = p.chorusOn = p.reverbOn = 1;
    p.filterType = 1;
    p.filterCutoff = 0.5f;
    instrument.referenceRenderer = reference;
    auto* sample = addWavSample (instrument, *instrument.groupAt (0), noiseWav(), [] (MSampleParams& s)
    {
        flatVoice (s);
        s.loopMode = storedNumber (MLoopMode::loop);
        s.loopStart = 1000;
        s.loopEnd = 399000;
        s.gainDb = -30.0f;
    });
    instrument.updateParameters();
    for (int v = 0; v < 256; ++v)
        startVoice (instrument, sample, 48 + v % 24);

    constexpr int blockSize = 512;
    std::vector<float> left (blockSize), right (blockSize);
    float* channels[] = { left.data(), right.data() };
    for (auto _ : state)
    {
        instrument.render (channels, 2, blockSize);
        benchmark::DoNotOptimize (left.data());
    }
    state.counters["realtime_factor"] = benchmark::Counter ((double) state.iterations() * blockSize / 48000.0,
                                                            benchmark::Counter::kIsRate);
    state.SetLabel (reference ? "per-sample reference" : "block renderer");
}
} // namespace

BENCHMARK (renderWholeInstrument)->ArgName ("reference")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
