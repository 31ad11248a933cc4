// CPU cost of the effect rack per second of 44.1 kHz stereo audio, stage by
// stage and all five together, called per sample and per block; and the
// convolution stage against a direct-form FIR of the same response.
//
// Each iteration processes one second of audio, so the CPU time per iteration is
// the cost of one second, and the counter core_pct is the percentage of one core
// that real-time playback takes (the library prints inverted rates with an "s").
#include "effects/MAmpUnit.h"
#include "effects/MBuiltInImpulseResponse.h"
#include "effects/MEffectRack.h"
#include "fftconvolver/Convolver.h"
#include "support/QspTestSignals.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace
{
constexpr double kRate = 44100.0;
constexpr int kFrames = 44100;

constexpr long distortion = 1, convolution = 2, delay = 4, chorus = 8, reverb = 16;
constexpr long allFive = distortion | convolution | delay | chorus | reverb;

MInstrumentParams paramsWith (long stages)
{
    MInstrumentParams p {};
    p.distortionOn = (stages & distortion) != 0;
    p.distortionDrive = 0.8f;
    p.distortionGain = 0.7f;
    p.distortionMix = 0.6f;
    p.convolutionOn = (stages & convolution) != 0;
    p.delayOn = (stages & delay) != 0;
    p.delayTimeSec = 0.35f;
    p.delayFeedback = 0.5f;
    p.delayMix = 0.4f;
    p.chorusOn = (stages & chorus) != 0;
    p.chorusFrequency = 0.5f;
    p.chorusMod = 0.3f;
    p.chorusMix = 0.5f;
    p.reverbOn = (stages & reverb) != 0;
    p.reverbSize = 0.5f;
    p.reverbDamping = 0.4f;
    p.reverbWidth = 0.9f;
    p.reverbMix = 0.3f;
    return p;
}

void reportCorePercent (benchmark::State& state)
{
    // One iteration is one second of audio: seconds per iteration × 100.
    state.counters["core_pct"] = benchmark::Counter (0.01, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** range(0): the stages; range(1): 0 for processSample per frame, else the block length. */
void rack (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals; // as on the plug-in's audio thread
    const long stages = state.range (0);
    const int block = static_cast<int> (state.range (1));

    auto effects = std::make_unique<MEffectRack>();
    effects->prepare (kRate);
    auto p = paramsWith (stages);
    effects->configure (p);

    const auto sourceLeft = qsptest::noise (kFrames, 1, 0.3f), sourceRight = qsptest::noise (kFrames, 2, 0.3f);
    std::vector<float> left (kFrames), right (kFrames);
    for (auto _ : state)
    {
        left = sourceLeft;
        right = sourceRight;
        if (block == 0)
            for (int n = 0; n < kFrames; ++n)
                effects->processSample (left[static_cast<size_t> (n)], right[static_cast<size_t> (n)]);
        else
            for (int start = 0; start < kFrames; start += block)
                effects->processBlock (left.data() + start, right.data() + start, std::min (block, kFrames - start));
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    reportCorePercent (state);
}

void rackArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "stages", "block" });
    for (long stages : { distortion, convolution, delay, chorus, reverb, allFive })
        for (long block : { 0, 64, 512 })
            b->Args ({ stages, block });
    b->Unit (benchmark::kMillisecond);
}

BENCHMARK (rack)->Apply (rackArguments);

/** The same response by direct convolution, one channel pair per iteration. */
class DirectFir
{
public:
    explicit DirectFir (std::vector<float> response) : taps (std::move (response)), history (2 * taps.size(), 0.0f) {}

    void process (float* samples, int count) noexcept
    {
        const size_t length = taps.size();
        for (int n = 0; n < count; ++n)
        {
            // The history is kept twice, so the newest `length` inputs are contiguous.
            position = position == 0 ? length - 1 : position - 1;
            history[position] = history[position + length] = samples[n];
            const float* x = history.data() + position;
            // Eight partial sums, so the compiler may use vector lanes without
            // reassociating a single sum.
            std::array<float, 8> sums {};
            size_t k = 0;
            for (; k + 8 <= length; k += 8)
                for (size_t lane = 0; lane < 8; ++lane)
                    sums[lane] += taps[k + lane] * x[k + lane];
            float sum = 0.0f;
            for (; k < length; ++k)
                sum += taps[k] * x[k];
            for (float partial : sums)
                sum += partial;
            samples[n] = sum;
        }
    }

private:
    std::vector<float> taps;
    std::vector<float> history;
    size_t position = 0;
};

std::vector<float> builtInResponse()
{
    std::vector<float> h (MBuiltInImpulseResponse::length);
    for (size_t n = 0; n < h.size(); ++n)
        h[n] = MBuiltInImpulseResponse::samples[n] * MBuiltInImpulseResponse::unit;
    h.resize (fftconvolver::significantLength (h.data(), h.size()));
    return h;
}

/** The convolution stage alone; range(0): 0 per sample, else the block length. */
void convolutionStage (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    const int block = static_cast<int> (state.range (0));
    auto left = std::make_unique<MAmpUnit>(), right = std::make_unique<MAmpUnit>();
    const auto source = qsptest::noise (kFrames, 3, 0.3f);
    std::vector<float> l (kFrames), r (kFrames);
    for (auto _ : state)
    {
        l = source;
        r = source;
        if (block == 0)
            for (size_t n = 0; n < l.size(); ++n)
            {
                left->processConvolution (l[n]);
                right->processConvolution (r[n]);
            }
        else
            for (int start = 0; start < kFrames; start += block)
            {
                const int count = std::min (block, kFrames - start);
                left->processConvolution (l.data() + start, count);
                right->processConvolution (r.data() + start, count);
            }
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
    }
    reportCorePercent (state);
}

BENCHMARK (convolutionStage)->ArgName ("block")->Arg (0)->Arg (64)->Arg (512)->Unit (benchmark::kMillisecond);

void directFir (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    DirectFir left (builtInResponse()), right (builtInResponse());
    const auto source = qsptest::noise (kFrames, 3, 0.3f);
    std::vector<float> l (kFrames), r (kFrames);
    for (auto _ : state)
    {
        l = source;
        r = source;
        left.process (l.data(), kFrames);
        right.process (r.data(), kFrames);
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
    }
    reportCorePercent (state);
}

BENCHMARK (directFir)->Unit (benchmark::kMillisecond);
} // namespace
