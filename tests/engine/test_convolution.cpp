// The real FFT's transform contract and the zero-latency convolvers against
// direct convolution.
#include "fftconvolver/AudioFFT.h"
#include "fftconvolver/Convolver.h"
#include "fftconvolver/ImprovConv.h"
#include "support/QspTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>

namespace
{
// The bins 0 to n/2 of a transform of n real samples. The remaining bins are complex conjugates of
// these and need no storage.
struct HalfSpectrum
{
    std::vector<float> re, im;
};

// The length of x must be the size the transform was initialised with. For 8 samples both parts
// get 5 bins.
HalfSpectrum forward (audiofft::R4Fft& fft, const std::vector<float>& x)
{
    HalfSpectrum s { std::vector<float> (x.size() / 2 + 1), std::vector<float> (x.size() / 2 + 1) };
    fft.fft (x.data(), s.re.data(), s.im.data());
    return s;
}

class FftSize : public ::testing::TestWithParam<size_t>
{
};

// Checks against the defining sum in double precision, which also fixes the sign of the exponent
// and the absence of scaling in the forward direction.
TEST_P (FftSize, MatchesTheDiscreteFourierTransform)
{
    const size_t n = GetParam();
    audiofft::R4Fft fft;
    fft.init (n);
    const auto x = qsptest::noise (n, 7);
    const auto s = forward (fft, x);

    for (size_t k = 0; k <= n / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        for (size_t t = 0; t < n; ++t)
        {
            // The angle repeats after n steps, so the product is reduced first to keep the
            // argument small and accurate. For n = 8, k = 3 and t = 5 the product 15 becomes 7.
            const double angle = -2.0 * std::numbers::pi * static_cast<double> ((k * t) % n) / static_cast<double> (n);
            re += x[t] * std::cos (angle);
            im += x[t] * std::sin (angle);
        }
        // Rounding error grows with the size, so the limit does too: 3e-6 for 4 samples and about
        // 9.2e-5 for 8192.
        const double tolerance = 1e-6 * std::sqrt (static_cast<double> (n)) + 1e-6;
        EXPECT_NEAR (s.re[k], re, tolerance) << "bin " << k;
        EXPECT_NEAR (s.im[k], im, tolerance) << "bin " << k;
    }
    // For real input these two bins have no imaginary part, and exact zeros are required here, not
    // just small values.
    EXPECT_EQ (s.im[0], 0.0f);
    EXPECT_EQ (s.im[n / 2], 0.0f);
}

// Nothing is divided by n here, so the inverse has to do the scaling itself.
TEST_P (FftSize, InverseReturnsTheInput)
{
    const size_t n = GetParam();
    audiofft::R4Fft fft;
    fft.init (n);
    const auto x = qsptest::noise (n, 11);
    const auto s = forward (fft, x);
    std::vector<float> back (n);
    fft.ifft (back.data(), s.re.data(), s.im.data());
    for (size_t t = 0; t < n; ++t)
        EXPECT_NEAR (back[t], x[t], 1e-6) << "sample " << t;
}

// An impulse at sample 0 gives 1 in each bin. A constant 1 gives n in bin 0 and nothing elsewhere,
// so for n = 8 the first bin is 8.
TEST_P (FftSize, ImpulseAndConstantGiveTheirKnownSpectra)
{
    const size_t n = GetParam();
    audiofft::R4Fft fft;
    fft.init (n);

    std::vector<float> impulse (n, 0.0f);
    impulse[0] = 1.0f;
    const auto a = forward (fft, impulse);
    const auto b = forward (fft, std::vector<float> (n, 1.0f));
    for (size_t k = 0; k <= n / 2; ++k)
    {
        EXPECT_NEAR (a.re[k], 1.0f, 1e-6) << "bin " << k;
        EXPECT_NEAR (a.im[k], 0.0f, 1e-6) << "bin " << k;
        EXPECT_NEAR (b.re[k], k == 0 ? static_cast<float> (n) : 0.0f, 1e-5 * static_cast<double> (n)) << "bin " << k;
        EXPECT_NEAR (b.im[k], 0.0f, 1e-5 * static_cast<double> (n)) << "bin " << k;
    }
}

// Powers of four and the others (which take the extra radix-2 pass).
INSTANTIATE_TEST_SUITE_P (Sizes, FftSize, ::testing::Values (4, 8, 16, 32, 64, 256, 2048, 8192));

// Sizes 0 and 2 are too small, and 6 and 100 are not powers of two. Such a size must leave getSize
// at 0 and turn the later transform into a call that writes nothing; the fives are markers that
// show this.
TEST (Fft, UnsupportedSizesLeaveTheTransformEmpty)
{
    for (size_t n : { 0u, 2u, 6u, 100u })
    {
        audiofft::R4Fft fft;
        fft.init (n);
        EXPECT_EQ (fft.getSize(), 0u) << n;
        float data[4] = { 1, 2, 3, 4 }, re[3] = { 5, 5, 5 }, im[3] = { 5, 5, 5 };
        fft.fft (data, re, im);
        EXPECT_EQ (re[0], 5.0f);
    }
}

// Responses whose parts land in the head only, the first tail stage, and the second.
enum class Response
{
    // The order must match the names array in caseName, which is indexed by these values. With the
    // block sizes 128 and 4096 used below, 5000 lies past 4096 and 9000 past 8192.
    impulseAt0,
    impulseAt5000,
    impulseAt9000,
    noise300,
    noise10000,
    noiseWithNearSilentEnd,
};

// Seeds are fixed because the response is built twice, once for the convolver and once for the
// expected output, and both must be the same.
std::vector<float> makeResponse (Response r)
{
    // The impulse is the last sample of its response, so the expected output is simply the input
    // delayed by that index.
    auto impulseAt = [] (size_t index)
    {
        std::vector<float> h (index + 1, 0.0f);
        h[index] = 1.0f;
        return h;
    };
    switch (r)
    {
        case Response::impulseAt0: return impulseAt (0);
        case Response::impulseAt5000: return impulseAt (5000);
        case Response::impulseAt9000: return impulseAt (9000);
        case Response::noise300: return qsptest::noise (300, 3);
        case Response::noise10000: return qsptest::noise (10000, 4, 0.1f);
        case Response::noiseWithNearSilentEnd:
        {
            // 4274 samples at normal level followed by 5000 very quiet ones, 9274 in all, to
            // exercise the trimming of a response's end.
            auto h = qsptest::noise (4274, 5);
            auto tail = qsptest::noise (5000, 6, 0.9e-6f);
            h.insert (h.end(), tail.begin(), tail.end());
            return h;
        }
    }
    // Reached just for a value outside the enumeration.
    return {};
}

// The direct sum is slow, up to 20000 x 10000 products, and eight cases share each response, so
// results are kept. The key holds the response but not the input: callers must always pass the
// same input. The returned reference stays valid because a map does not move its elements.
const std::vector<double>& expectedOutput (Response r, const std::vector<float>& input)
{
    static std::map<Response, std::vector<double>> cache;
    auto found = cache.find (r);
    if (found == cache.end())
    {
        auto h = makeResponse (r);
        // The direct sum uses the response cut to its significant length, so the comparison
        // expects the convolver to leave out the same end.
        h.resize (fftconvolver::significantLength (h.data(), h.size()));
        found = cache.emplace (r, qsptest::directConvolution (input, h)).first;
    }
    return found->second;
}

struct ConvolutionCase
{
    Response response;
    // Samples per process call, which need not fit the convolver's block size: 1 and 7 are smaller
    // than 128, and 1000 is not a multiple of it.
    size_t callLength;
    bool inPlace;
};

void PrintTo (const ConvolutionCase& c, std::ostream* os)
{
    *os << "response " << static_cast<int> (c.response) << ", calls of " << c.callLength << (c.inPlace ? ", in place" : "");
}

class ImprovConvCase : public ::testing::TestWithParam<ConvolutionCase>
{
};

// Output sample n is compared with expected sample n, without any allowance for delay, so a
// latency of even one sample would fail.
TEST_P (ImprovConvCase, EqualsDirectConvolutionFromTheFirstSample)
{
    const auto [response, callLength, inPlace] = GetParam();
    const auto input = qsptest::noise (20000, 1);
    const auto h = makeResponse (response);
    const auto& expected = expectedOutput (response, input);

    fftconvolver::ImprovConv conv;
    ASSERT_TRUE (conv.init (128, 4096, h.data(), h.size()));

    std::vector<float> output (input.size());
    // In place, the output starts as a copy of the input and is overwritten call by call; the part
    // not yet processed still holds input.
    if (inPlace)
        output = input;
    for (size_t start = 0; start < input.size(); start += callLength)
    {
        // The last call may be shorter. With calls of 7, the 20000 samples end in a call of 1;
        // with calls of 128, in one of 32.
        const size_t n = std::min (callLength, input.size() - start);
        const float* source = inPlace ? output.data() + start : input.data() + start;
        conv.process (source, output.data() + start, n);
    }

    double peak = 0.0;
    for (double v : expected)
        peak = std::max (peak, std::fabs (v));
    // Relative to the loudest expected sample, but never below 2e-6, so that quiet responses do
    // not ask for more than float precision gives.
    const double tolerance = 2e-6 * std::max (peak, 1.0);
    for (size_t n = 0; n < input.size(); ++n)
        ASSERT_NEAR (output[n], expected[n], tolerance) << "sample " << n;
}

std::string caseName (const ::testing::TestParamInfo<ConvolutionCase>& info)
{
    static const char* names[] = { "ImpulseAt0", "ImpulseAt5000", "ImpulseAt9000", "Noise300", "Noise10000", "NearSilentEnd" };
    return std::string (names[static_cast<int> (info.param.response)]) + "_Calls" + std::to_string (info.param.callLength)
           + (info.param.inPlace ? "_InPlace" : "");
}

// Six responses, four call lengths and two buffer modes make 48 cases.
std::vector<ConvolutionCase> allCases()
{
    std::vector<ConvolutionCase> cases;
    for (auto r : { Response::impulseAt0, Response::impulseAt5000, Response::impulseAt9000, Response::noise300,
                    Response::noise10000, Response::noiseWithNearSilentEnd })
        for (size_t length : { 1u, 7u, 128u, 1000u })
            for (bool inPlace : { false, true })
                cases.push_back ({ r, length, inPlace });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Responses, ImprovConvCase, ::testing::ValuesIn (allCases()), caseName);

// A failed init must leave the convolver usable: process then writes zeros over its buffer and
// does not leave the input standing there.
TEST (Convolver, BlockSizeZeroFailsAndOutputsSilence)
{
    const float h[] = { 1.0f, 0.5f };
    fftconvolver::Convolver conv;
    EXPECT_FALSE (conv.init (0, h, 2));
    float x[3] = { 1, 2, 3 };
    conv.process (x, x, 3);
    EXPECT_EQ (x[0], 0.0f);
    EXPECT_EQ (x[2], 0.0f);
}

// A response that is silent as a whole is a success, unlike block size zero, and must give exact
// zeros.
TEST (Convolver, SilentResponseInitialisesToSilence)
{
    const std::vector<float> h (500, 0.5e-6f);
    fftconvolver::ImprovConv conv;
    EXPECT_TRUE (conv.init (128, 4096, h.data(), h.size()));
    auto x = qsptest::noise (300, 2);
    conv.process (x.data(), x.data(), x.size());
    for (float v : x)
        ASSERT_EQ (v, 0.0f);
}

TEST (Convolver, ReinitialisingStartsFromSilence)
{
    const auto h = qsptest::noise (700, 8);
    const auto input = qsptest::noise (3000, 9);
    const auto expected = qsptest::directConvolution (input, h);

    fftconvolver::ImprovConv conv;
    conv.init (128, 256, h.data(), h.size());
    std::vector<float> output (input.size());
    // 1234 samples are nine blocks of 128 and 82 more, so the second init comes in the middle of a
    // block, with input still buffered. Anything kept from this run would show up in the next one.
    conv.process (input.data(), output.data(), 1234);
    conv.init (128, 256, h.data(), h.size());
    conv.process (input.data(), output.data(), input.size());
    for (size_t n = 0; n < input.size(); ++n)
        ASSERT_NEAR (output[n], expected[n], 1e-4) << n;
}
} // namespace
