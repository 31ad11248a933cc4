// One channel of the amp model. processDrive: an op-amp gain stage with diode
// clipping, run at 8 times the rate and mixed with the dry signal. processConvolution:
// the built-in impulse response through the zero-latency convolver. Every unit
// carries both; the rack uses two for each.
#pragma once

#include "fftconvolver/Buffer.h"
#include "fftconvolver/ImprovConv.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

class MAmpUnit
{
public:
    static constexpr int32_t oversampling = 8;
    static constexpr size_t curveSize = 10001;

    /** y solving x = y + 0.02 sinh (y / 0.026) for x = (k − 5000) / 1000, k = 0 … 10000.
        Built once per process, on first use (the first unit's construction). */
    static const std::array<float, curveSize>& clippingCurve();

    /** Allocates (the convolver's partitions). */
    MAmpUnit();

    /** Steps the drive ramp once towards drive and, while it moves or when the rate
        changed, recomputes the gain stage for drive at sampleRate. */
    void setDrive (float drive, double sampleRate);
    void setGainTarget (float gain) noexcept { gainRamp.setTargetValue (gain); }
    void setMixTarget (float mix) noexcept { mixRamp.setTargetValue (mix); }

    /** Re-designs the anti-alias low-pass and clears the gain stage's state. */
    void prepare() noexcept;

    void processDrive (float& sample) noexcept;
    void processConvolution (float& sample) noexcept;
    /** processConvolution over a run, in place. Equal to the per-sample form to
        float rounding only: the convolver's rounding depends on the call lengths. */
    void processConvolution (float* samples, int numSamples) noexcept;

private:
    void designAntiAlias() noexcept;
    float lookUpCurve (float y) const noexcept;

    float previousInput = 0.0f;
    float a0 = 1.0f, a1 = 0.0f, a2 = 0.0f, b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    float aaB0 = 0.0f, aaB1 = 0.0f, aaA1 = 0.0f; // anti-alias low-pass
    float aaS1 = 0.0f, aaW1 = 0.0f;
    static constexpr float outputScale = 6.2215986f; // 1 / curve value at x = 5
    float lastDrive = 0.99f;
    juce::SmoothedValue<float> driveRamp, gainRamp, mixRamp;
    float unitSampleRate = 44100.0f;
    const float* curve;
    fftconvolver::ImprovConv convolver;
    fftconvolver::Buffer<float> impulseResponse;
};
