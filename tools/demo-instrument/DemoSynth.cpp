#include "DemoSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace demo
{
namespace
{
constexpr double twoPi = 2.0 * std::numbers::pi;

/** Frames kept after a loop end: they continue the period, so interpolation across
    the wrap reads the same audio as at the loop start. */
constexpr int tailFrames = 64;

// splitmix64: the same numbers on every platform, unlike the standard distributions.
class Random
{
public:
    explicit Random (std::uint64_t seed) : state (seed) {}

    double uniform() { return (double) (next() >> 11) * 0x1.0p-53; }
    double bipolar() { return uniform() * 2.0 - 1.0; }

private:
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    std::uint64_t state;
};

std::uint64_t seedOf (int sound, int key, int layer, int variant)
{
    return ((std::uint64_t) sound << 48) ^ ((std::uint64_t) key << 32) ^ ((std::uint64_t) layer << 16) ^ (std::uint64_t) variant;
}

/** A sine advanced by rotating its phasor: a few multiplications a frame instead of
    a sine each, and exact enough over a few seconds in double precision. */
class Rotor
{
public:
    Rotor (double hz, double phase)
        : re (std::cos (phase)), im (std::sin (phase)), c (std::cos (twoPi * hz / sampleRate)), s (std::sin (twoPi * hz / sampleRate))
    {
    }

    double sine() const { return im; }
    double cosine() const { return re; }
    void step()
    {
        const double r = re * c - im * s;
        im = re * s + im * c;
        re = r;
    }

private:
    double re, im, c, s;
};

/** Audio EQ Cookbook sections that colour the noise of hammers and dampers. */
class Biquad
{
public:
    static Biquad bandPass (double hz, double q)
    {
        const double w = twoPi * hz / sampleRate, alpha = std::sin (w) / (2.0 * q);
        return { alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * std::cos (w), 1.0 - alpha };
    }

    static Biquad lowPass (double hz, double q)
    {
        const double w = twoPi * hz / sampleRate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
        return { (1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha };
    }

    double process (double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

private:
    Biquad (double n0, double n1, double n2, double d0, double d1, double d2)
        : b0 (n0 / d0), b1 (n1 / d0), b2 (n2 / d0), a1 (d1 / d0), a2 (d2 / d0)
    {
    }

    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

/** One sine of a tone: a level that holds (or decays, for plucked sounds) plus a
    burst that dies away during the attack, which is what makes a note bark. */
struct Partial
{
    double hz = 0;
    double level = 0;
    double steadySeconds = 0; // decay time constant of level; 0 holds it
    double burst = 0;
    double burstSeconds = 0.1;
    double phase = 0;
    double stereoPhase = 0; // the right channel's phase lead, for width
    double leftGain = 1, rightGain = 1;
};

/** How a layer or articulation of the piano is voiced. */
struct Voicing
{
    double slope;       // spectral fall of the held partials, in powers of the partial number
    double cutoffHz;    // the held partials roll off above max(cutoffHz, cutoffPerF0 x f0)
    double cutoffPerF0;
    double burstGain;   // how far the upper partials overshoot at the hammer strike
    double bellLevel;   // the tine's inharmonic ring at the strike
    double hammerHz;    // centre of the hammer noise
    double hammerLevel;
    double drive;       // pickup saturation; 0 leaves it linear
    double asymmetry;   // even harmonics of the pickup
};

constexpr Voicing softVoicing { 1.9, 1400.0, 4.0, 0.9, 0.07, 1500.0, 0.10, 0.0, 0.12 };
constexpr Voicing hardVoicing { 1.25, 3600.0, 9.0, 2.4, 0.25, 2800.0, 0.28, 1.5, 0.28 };
constexpr Voicing shortVoicing { 1.45, 2800.0, 7.0, 1.8, 0.30, 3200.0, 0.32, 1.2, 0.22 };

double registerOf (int key)
{
    return std::clamp ((key - 36) / 60.0, 0.0, 1.0); // 0 at C2, 1 at C7
}

/** The partials of a piano note, slightly stretched as a stiff tine is. With
    loopFrames, every frequency is moved to a whole number of cycles in that many
    frames (at most half a cycle per loop, inaudible above the lowest partials) so
    that the held tone repeats exactly. plucked gives the held levels a decay. */
std::vector<Partial> pianoPartials (int key, const Voicing& voicing, int loopFrames, double pluckedSeconds, Random& random)
{
    const double f0 = frequencyOf (key);
    const double reg = registerOf (key);
    const double cutoff = std::min (12000.0, std::max (voicing.cutoffHz, voicing.cutoffPerF0 * f0));
    const double stretch = 0.00012 * std::pow (2.0, (key - 36) / 24.0);
    const double burstSeconds = 0.32 - 0.16 * reg;
    const double top = 15000.0;

    auto onLoop = [loopFrames] (double hz, double atLeastCycles)
    {
        if (loopFrames <= 0)
            return hz;
        const double cycles = std::max (atLeastCycles, std::round (hz * loopFrames / sampleRate));
        return cycles * sampleRate / loopFrames;
    };

    std::vector<Partial> partials;
    double previousHz = 0;
    for (int m = 1; m <= 40; ++m)
    {
        const double stretched = m * f0 * std::sqrt (1.0 + stretch * m * m);
        if (stretched > top)
            break;

        Partial p;
        p.hz = onLoop (stretched, loopFrames > 0 ? std::round (previousHz * loopFrames / sampleRate) + 1.0 : 0.0);
        previousHz = p.hz;
        const double rolloff = 1.0 / std::sqrt (1.0 + std::pow (p.hz / cutoff, 4.0));
        const double brightRolloff = 1.0 / std::sqrt (1.0 + std::pow (p.hz / (2.2 * cutoff), 4.0));
        p.level = std::pow ((double) m, -voicing.slope) * rolloff * (1.0 + 0.08 * random.bipolar());
        p.burst = std::min (8.0, voicing.burstGain * (0.25 + 0.35 * (m - 1))) * std::pow ((double) m, -voicing.slope) * brightRolloff;
        p.burstSeconds = burstSeconds / (1.0 + 0.12 * (m - 1));
        p.steadySeconds = pluckedSeconds > 0 ? pluckedSeconds / (1.0 + 0.2 * (m - 1)) : 0.0;
        p.phase = twoPi * random.uniform();
        p.stereoPhase = m == 1 ? 0.0 : 0.6 * random.bipolar();
        partials.push_back (p);

        // A weak copy a cycle per loop above and below the three lowest partials,
        // one leaning left and one right: a slow, warm beating across the stereo field.
        if (m <= 3)
        {
            const double beatHz = loopFrames > 0 ? sampleRate / loopFrames : 1.5;
            for (const double sign : { 1.0, -1.0 })
            {
                Partial copy = p;
                copy.hz = p.hz + sign * beatHz;
                copy.level = 0.1 * p.level;
                copy.burst = 0.0;
                copy.phase = twoPi * random.uniform();
                copy.stereoPhase = 0.0;
                copy.leftGain = sign > 0 ? 1.0 : 0.3;
                copy.rightGain = sign > 0 ? 0.3 : 1.0;
                partials.push_back (copy);
            }
        }
    }

    // The tine's bell: an inharmonic partial that only rings at the strike.
    Partial bell;
    bell.hz = onLoop (f0 * (7.0 + 0.15 * random.bipolar()), 1.0);
    if (bell.hz < top)
    {
        bell.burst = voicing.bellLevel;
        bell.burstSeconds = 0.1 * (1.0 - 0.4 * reg);
        bell.phase = twoPi * random.uniform();
        bell.stereoPhase = 0.4;
        partials.push_back (bell);
    }
    return partials;
}

/** Raised-cosine weight that falls from 1 to 0 over the first settleFrames, then stays 0. */
std::vector<double> settleWeights (int frames, int settleFrames)
{
    std::vector<double> weights ((size_t) frames, 0.0);
    for (int i = 0; i < std::min (frames, settleFrames); ++i)
        weights[(size_t) i] = 0.5 * (1.0 + std::cos (std::numbers::pi * i / settleFrames));
    return weights;
}

/** Sums the partials; bursts are weighted to be gone at settleFrames, and the first
    attackSeconds rise from silence. */
Audio renderPartials (const std::vector<Partial>& partials, int frames, int settleFrames, double attackSeconds)
{
    std::vector<double> left ((size_t) frames, 0.0), right ((size_t) frames, 0.0);
    const auto settle = settleWeights (frames, settleFrames);

    for (const auto& p : partials)
    {
        Rotor rotor (p.hz, p.phase);
        const double burstStep = std::exp (-1.0 / (p.burstSeconds * sampleRate));
        const double steadyStep = p.steadySeconds > 0 ? std::exp (-1.0 / (p.steadySeconds * sampleRate)) : 1.0;
        const double cosLead = std::cos (p.stereoPhase), sinLead = std::sin (p.stereoPhase);
        double burst = p.burst, level = p.level;

        for (size_t i = 0; i < (size_t) frames; ++i)
        {
            const double amplitude = level + burst * settle[i];
            left[i] += amplitude * p.leftGain * rotor.sine();
            right[i] += amplitude * p.rightGain * (rotor.sine() * cosLead + rotor.cosine() * sinLead);
            burst *= burstStep;
            level *= steadyStep;
            rotor.step();
        }
    }

    const int attackFrames = std::max (1, (int) std::lround (attackSeconds * sampleRate));
    for (int i = 0; i < std::min (frames, attackFrames); ++i)
    {
        const double rise = 0.5 * (1.0 - std::cos (std::numbers::pi * i / attackFrames));
        left[(size_t) i] *= rise;
        right[(size_t) i] *= rise;
    }

    Audio out;
    out.left.assign (left.begin(), left.end());
    out.right.assign (right.begin(), right.end());
    return out;
}

/** Adds coloured noise with a fast rise and an exponential fall, different on each
    channel; it is weighted to be gone at settleFrames. */
void addNoiseBurst (Audio& audio, Random& random, Biquad colour, double level, double riseSeconds, double fallSeconds, int settleFrames)
{
    const auto settle = settleWeights (audio.frames(), settleFrames);
    for (auto* channel : { &audio.left, &audio.right })
    {
        if (channel->empty())
            continue;
        Biquad filter = colour;
        for (size_t i = 0; i < settle.size() && settle[i] > 0.0; ++i)
        {
            const double t = (double) i / sampleRate;
            const double envelope = (1.0 - std::exp (-t / riseSeconds)) * std::exp (-t / fallSeconds) * settle[i];
            (*channel)[i] += (float) (level * envelope * filter.process (random.bipolar()));
        }
    }
}

float peakOf (const Audio& audio)
{
    float peak = 0.0f;
    for (const auto* channel : { &audio.left, &audio.right })
        for (const float x : *channel)
            peak = std::max (peak, std::abs (x));
    return peak;
}

template <typename Function>
void forEachValue (Audio& audio, Function&& function)
{
    for (auto* channel : { &audio.left, &audio.right })
        for (auto& x : *channel)
            x = function (x);
}

/** The saturation and even harmonics of an electric piano's pickup. Memoryless, so
    a periodic tone stays periodic. */
void pickup (Audio& audio, const Voicing& voicing)
{
    const double peak = peakOf (audio);
    if (peak <= 0.0)
        return;
    const double drive = voicing.drive, normaliser = drive > 0 ? std::tanh (drive) : 1.0;
    forEachValue (audio, [&] (float x)
    {
        double u = x / peak;
        if (drive > 0)
            u = std::tanh (drive * u) / normaliser;
        return (float) ((u + voicing.asymmetry * u * u) * peak);
    });
}

/** Removes the offset the even harmonics bring; its own start transient is long
    gone by the time any loop begins. */
void removeOffset (Audio& audio)
{
    const double pole = 1.0 - twoPi * 12.0 / sampleRate;
    for (auto* channel : { &audio.left, &audio.right })
    {
        double x1 = 0, y1 = 0;
        for (auto& x : *channel)
        {
            const double y = x - x1 + pole * y1;
            x1 = x;
            y1 = y;
            x = (float) y;
        }
    }
}

void fadeOut (Audio& audio, double seconds)
{
    const int frames = std::min (audio.frames(), (int) std::lround (seconds * sampleRate));
    for (auto* channel : { &audio.left, &audio.right })
        for (int i = 0; i < frames && ! channel->empty(); ++i)
        {
            const double weight = 0.5 * (1.0 - std::cos (std::numbers::pi * i / frames));
            (*channel)[channel->size() - 1 - (size_t) i] *= (float) weight;
        }
}

/** Scales to an RMS level measured over [from, to); the instrument's samples are
    fitted under full scale together afterwards, so their balance stays. */
void normalise (Audio& audio, int from, int to, double rms)
{
    double sum = 0;
    int count = 0;
    for (const auto* channel : { &audio.left, &audio.right })
        for (int i = from; i < std::min (to, (int) channel->size()); ++i, ++count)
            sum += (double) (*channel)[(size_t) i] * (*channel)[(size_t) i];
    const double measured = count > 0 ? std::sqrt (sum / count) : 0.0;
    if (measured <= 0.0)
        return;
    const double gain = rms / measured;
    forEachValue (audio, [gain] (float x) { return (float) (x * gain); });
}

/** Scales to a peak level. */
void normalisePeak (Audio& audio, double peak)
{
    const double measured = peakOf (audio);
    if (measured <= 0.0)
        return;
    const double gain = peak / measured;
    forEachValue (audio, [gain] (float x) { return (float) (x * gain); });
}

/** Level of a note's held tone: a little more in the bass, as players expect. */
double levelOf (int key, double topDb)
{
    return std::pow (10.0, (topDb + 3.0 * (1.0 - registerOf (key))) / 20.0);
}
} // namespace

double frequencyOf (double midiNote)
{
    return 440.0 * std::pow (2.0, (midiNote - 69.0) / 12.0);
}

LoopedAudio keysSustain (const KeysNote& note)
{
    Random random (seedOf (1, note.rootKey, note.hard ? 1 : 0, note.variant));
    const auto& voicing = note.hard ? hardVoicing : softVoicing;

    // About half a second of whole cycles of the fundamental.
    const double f0 = frequencyOf (note.rootKey);
    const double cycles = std::max (1.0, std::round (0.5 * f0));
    const int loopFrames = (int) std::lround (cycles * sampleRate / f0);

    LoopedAudio out;
    out.loopStart = (int) std::lround (0.62 * sampleRate);
    out.loopEnd = out.loopStart + loopFrames;
    const int frames = out.loopEnd + tailFrames;
    const int settleFrames = out.loopStart - loopCrossfadeFrames - 441;

    out.audio = renderPartials (pianoPartials (note.rootKey, voicing, loopFrames, 0.0, random), frames, settleFrames,
                                note.hard ? 0.0015 : 0.004);
    addNoiseBurst (out.audio, random, Biquad::bandPass (voicing.hammerHz, 0.9), voicing.hammerLevel, 0.0004, 0.003, settleFrames);
    pickup (out.audio, voicing);
    removeOffset (out.audio);
    normalise (out.audio, out.loopStart, out.loopEnd, levelOf (note.rootKey, note.hard ? -19.0 : -21.0));
    return out;
}

Audio keysShort (const KeysNote& note)
{
    Random random (seedOf (2, note.rootKey, 0, note.variant));
    const int frames = (int) std::lround (0.7 * sampleRate);
    const double pluckSeconds = 0.45 - 0.25 * registerOf (note.rootKey);

    Audio out = renderPartials (pianoPartials (note.rootKey, shortVoicing, 0, pluckSeconds, random), frames, frames, 0.0008);
    addNoiseBurst (out, random, Biquad::bandPass (shortVoicing.hammerHz, 0.8), shortVoicing.hammerLevel, 0.0003, 0.004, frames);
    pickup (out, shortVoicing);
    removeOffset (out);
    fadeOut (out, 0.04);
    normalise (out, 0, (int) (0.25 * sampleRate), levelOf (note.rootKey, -18.0));
    return out;
}

Audio keyOffNoise (int centreKey, int variant)
{
    Random random (seedOf (3, centreKey, 0, variant));
    const int frames = (int) std::lround (0.3 * sampleRate);
    Audio out;
    out.left.assign ((size_t) frames, 0.0f);
    out.right.assign ((size_t) frames, 0.0f);

    // Felt landing on the tine: a dull thump voiced with the register ...
    addNoiseBurst (out, random, Biquad::lowPass (220.0 + 9.0 * (centreKey - 28) + 40.0 * variant, 0.8), 1.4, 0.002, 0.03, frames);
    // ... the key mechanism's tick ...
    addNoiseBurst (out, random, Biquad::bandPass (2300.0 + 400.0 * variant, 1.5), 0.5, 0.0005, 0.005, frames);
    // ... and the damped tine's short knock.
    const double knockHz = std::clamp (frequencyOf (centreKey - 24), 70.0, 220.0) * (1.0 + 0.03 * variant);
    Rotor knock (knockHz, 0.0);
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / sampleRate;
        const double x = 0.35 * (1.0 - std::exp (-t / 0.001)) * std::exp (-t / 0.04) * knock.sine();
        out.left[(size_t) i] += (float) x;
        out.right[(size_t) i] += (float) (0.9 * x);
        knock.step();
    }
    fadeOut (out, 0.05);
    normalisePeak (out, 0.5);
    return out;
}

Audio musicBoxTooth (int rootKey)
{
    Random random (seedOf (4, rootKey, 0, 0));
    const double f0 = frequencyOf (rootKey);
    const double ring = 2.2 * std::pow (2.0, -(rootKey - 48) / 30.0);
    const int frames = (int) std::lround (1.8 * sampleRate);

    // A comb tooth rings like a clamped bar: its overtones sit far above the fundamental.
    struct Mode { double ratio, level, seconds; };
    const Mode modes[] = { { 1.0, 1.0, ring }, { 2.0, 0.05, 0.6 * ring }, { 6.267, 0.3, 0.25 }, { 17.55, 0.08, 0.06 } };
    std::vector<Partial> partials;
    for (const auto& mode : modes)
        if (f0 * mode.ratio < 15000.0)
        {
            Partial p;
            p.hz = f0 * mode.ratio;
            p.level = mode.level;
            p.steadySeconds = mode.seconds;
            p.phase = twoPi * random.uniform();
            partials.push_back (p);
        }

    Audio out = renderPartials (partials, frames, frames, 0.0003);
    out.right.clear();
    addNoiseBurst (out, random, Biquad::bandPass (6000.0, 1.2), 0.25, 0.0002, 0.001, frames);
    fadeOut (out, 0.08);
    normalisePeak (out, 0.9);
    return out;
}
} // namespace demo
