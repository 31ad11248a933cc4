// Cost of a note-on when every voice sounds (the steal path): 256 voices busy, 1, 8
// or 32 active groups each starting one sample. Each iteration queues a burst of
// note-ons and renders one sample; "ns_per_event" removes the cost of rendering
// that sample, measured on the same instrument before the loop.
#include "support/NoteRig.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace qsptest;

namespace
{
constexpr int voiceCount = 256;
constexpr int eventsPerBlock = 64;

double nanosecondsPerRender (NoteRig& rig, int renders)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < renders; ++i)
        benchmark::DoNotOptimize (rig.render (1));
    return std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count() / renders;
}

void noteOnWithEveryVoiceBusy (benchmark::State& state)
{
    const int groupCount = (int) state.range (0);
    NoteRig rig (voiceCount);
    TestSample looped;
    looped.loopMode = storedNumber (MLoopMode::loop);
    looped.frames = 4000;
    for (int g = 0; g < groupCount; ++g)
        rig.addSample (rig.addGroup ([] (MGroupParams& p) { p.selection = 1; }), looped);

    for (int note = 0; note < voiceCount; ++note)
        rig.noteOn (note % 128);
    rig.render (256);
    if ((int) rig.activeVoices().size() != voiceCount)
        state.SkipWithError ("voices not all busy");

    const double renderNs = nanosecondsPerRender (rig, 2000);
    int note = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        for (int e = 0; e < eventsPerBlock; ++e)
            rig.noteOn ((note++) % 128);
        benchmark::DoNotOptimize (rig.render (1));
    }
    const double loopNs = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();

    state.SetItemsProcessed (state.iterations() * eventsPerBlock);
    state.counters["ns_per_event"] = (loopNs / (double) state.iterations() - renderNs) / eventsPerBlock;
    state.counters["render_ns"] = renderNs;
}
} // namespace

BENCHMARK (noteOnWithEveryVoiceBusy)->ArgName ("groups")->Arg (1)->Arg (8)->Arg (32);
