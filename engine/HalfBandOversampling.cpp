#include "engine/HalfBandOversampling.h"

#include "engine/Lanes.h"
#include "engine/KernelWidth.h"

#include <algorithm>
#include <cstring>

namespace quendle
{
namespace
{
// The framework's maximum-quality settings for a single 2x equiripple stage.
constexpr float kTransitionUp = 0.10f * 0.5f;
constexpr float kStopbandUp = -90.0f;
constexpr float kTransitionDown = 0.12f * 0.5f;
constexpr float kStopbandDown = -75.0f;

// Keeps the newest `keep` samples of a history that just grew by n, ready for the next block.
void keepTail (std::vector<float>& history, int keep, int n) noexcept
{
    std::copy (history.begin() + n, history.begin() + n + keep, history.begin());
}
} // namespace

void HalfBandOversampling::Kernel::design (float transitionWidth, float stopbandDb)
{
    auto coefficients = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopbandDb);
    const float* fir = coefficients->getRawCoefficients();
    order = (int) coefficients->getFilterOrder();
    const int n = order + 1;
    jassert (n % 2 == 1); // half-band designs have an odd number of taps

    // State position p holds the sample (n - 1 - p) / 2 steps old; only even offsets from the end
    // are ever written, and the terms pair p = k with p = n - 1 - k for even k below n / 2.
    lagA.clear();
    lagB.clear();
    coef.clear();
    for (int k = 0; k < n / 2; k += 2)
    {
        lagA.push_back ((n - 1 - k) / 2);
        lagB.push_back (k / 2);
        coef.push_back (fir[k]);
    }
    maxLag = (n - 1) / 2;
    centre = fir[n / 2];
}

namespace
{
// Outputs summed side by side: groups of this many vectors while the block lasts, then groups of
// the shorter size up to its end.
constexpr int kMainGroup = 8;
constexpr int kTailGroup = 4;
// A tail group starts before the block's end and reads the history up to a whole group past it.
static_assert (kTailGroup * kernels::kWidestFloats <= HalfBandOversampling::kMaxLanes,
               "the histories' spare room must hold a tail group of the widest kernel");

// Sums `vectors` vectors of outputs from i0 side by side, each output over the terms in the
// framework's order: independent accumulators keep the adders busy and share each term's lags and
// coefficient. The vector width changes only which outputs share a register, never the arithmetic
// of one output.
template <typename Vector, int vectors>
QUENDLE_LANES_INLINE void convolveGroup (const int* lagA, const int* lagB, const float* coef, size_t terms,
                                         const float* h, int i0, int valid, float* out) noexcept
{
    constexpr int width = lanes::laneCount<Vector>;
    Vector acc[(size_t) vectors] {};
    for (size_t t = 0; t < terms; ++t)
    {
        const float* a = h + i0 - lagA[t];
        const float* b = h + i0 - lagB[t];
        const float c = coef[t];
#pragma GCC unroll 8
        for (int v = 0; v < vectors; ++v)
        {
            Vector va, vb;
            lanes::load (va, a + v * width);
            lanes::load (vb, b + v * width);
            acc[v] += (va + vb) * c;
        }
    }

    for (int v = 0; v * width < valid; ++v)
        lanes::storeFirst (out + i0 + v * width, acc[v], (size_t) std::min (width, valid - v * width));
}

// A short block or a block's end computes at most one tail group of outputs it does not need.
template <typename Vector>
QUENDLE_LANES_INLINE void convolveVectors (const int* lagA, const int* lagB, const float* coef, size_t terms,
                                           const float* h, int n, float* out) noexcept
{
    constexpr int width = lanes::laneCount<Vector>;
    int i0 = 0;
    for (; i0 + kMainGroup * width <= n; i0 += kMainGroup * width)
        convolveGroup<Vector, kMainGroup> (lagA, lagB, coef, terms, h, i0, kMainGroup * width, out);
    for (; i0 < n; i0 += kTailGroup * width)
        convolveGroup<Vector, kTailGroup> (lagA, lagB, coef, terms, h, i0, std::min (kTailGroup * width, n - i0), out);
}

void convolveSse2 (const int* lagA, const int* lagB, const float* coef, size_t terms, const float* h, int n,
                   float* out) noexcept
{
    convolveVectors<lanes::FloatLanes<4>> (lagA, lagB, coef, terms, h, n, out);
}

QUENDLE_KERNEL_AVX2 void convolveAvx2 (const int* lagA, const int* lagB, const float* coef,
                                       size_t terms, const float* h, int n, float* out) noexcept
{
    convolveVectors<lanes::FloatLanes<8>> (lagA, lagB, coef, terms, h, n, out);
}

QUENDLE_KERNEL_AVX512 void convolveAvx512 (const int* lagA, const int* lagB, const float* coef,
                                           size_t terms, const float* h, int n, float* out) noexcept
{
    convolveVectors<lanes::FloatLanes<16>> (lagA, lagB, coef, terms, h, n, out);
}
} // namespace

void HalfBandOversampling::Kernel::convolve (const float* h, int n, float* out) const noexcept
{
    constexpr kernels::PerWidth<decltype (convolveSse2)> kernel { convolveSse2, convolveAvx2, convolveAvx512 };
    kernel.chosen() (lagA.data(), lagB.data(), coef.data(), coef.size(), h, n, out);
}

HalfBandOversampling::HalfBandOversampling()
{
    up.design (kTransitionUp, kStopbandUp);
    down.design (kTransitionDown, kStopbandDown);

    const int upTaps = up.order + 1;
    const int centreOffset = upTaps - 1 - (upTaps / 2 + 1);
    upCentreLag = centreOffset % 2 == 0 ? centreOffset / 2 : -1;
    downOddDelay = (down.order + 1) / 4 + 1;
}

void HalfBandOversampling::initProcessing (size_t maxSamples)
{
    maxBlock = maxSamples;
    const auto block = (int) maxSamples;
    upHistory.assign ((size_t) (up.maxLag + block + kMaxLanes), 0.0f);
    evenHistory.assign ((size_t) (down.maxLag + block + kMaxLanes), 0.0f);
    oddHistory.assign ((size_t) (downOddDelay + block), 0.0f);
    oversampled.assign (2 * maxSamples, 0.0f);
    reset();
}

void HalfBandOversampling::reset() noexcept
{
    std::fill (upHistory.begin(), upHistory.end(), 0.0f);
    std::fill (evenHistory.begin(), evenHistory.end(), 0.0f);
    std::fill (oddHistory.begin(), oddHistory.end(), 0.0f);
}

float HalfBandOversampling::getLatencyInSamples() const noexcept
{
    // The filters' group delay at the 2x rate, in base-rate samples.
    return static_cast<float> (up.order + down.order) * 0.5f / 2.0f;
}

void HalfBandOversampling::upPhases (const float* x, int n) noexcept
{
    float* h = upHistory.data() + up.maxLag;
    for (int i = 0; i < n; ++i)
        h[i] = 2 * x[i];

    up.convolve (h, n, evenPhase());
    // With an odd half-length the centre tap sits on a state position that is never written.
    float* odd = oddPhase();
    for (int i = 0; i < n; ++i)
        odd[i] = (upCentreLag >= 0 ? h[i - upCentreLag] : 0.0f) * up.centre;

    keepTail (upHistory, up.maxLag, n);
}

void HalfBandOversampling::downPhases (float* y, int n, std::optional<float> outputGain) noexcept
{
    const float* odd = oddPhase();
    down.convolve (evenPhase(), n, y);
    // Only where asked: even a gain of 1 would flush denormals and quieten signalling NaNs.
    if (outputGain.has_value())
    {
        const float gain = *outputGain;
        for (int i = 0; i < n; ++i)
            y[i] = (y[i] + odd[i - downOddDelay] * down.centre) * gain;
    }
    else
        for (int i = 0; i < n; ++i)
            y[i] += odd[i - downOddDelay] * down.centre;

    keepTail (evenHistory, down.maxLag, n);
    keepTail (oddHistory, downOddDelay, n);
}

juce::dsp::AudioBlock<float> HalfBandOversampling::processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const int n = (int) std::min (input.getNumSamples(), maxBlock);
    upPhases (input.getChannelPointer (0), n);

    const float* even = evenPhase();
    const float* odd = oddPhase();
    for (int i = 0; i < n; ++i)
    {
        oversampled[(size_t) (2 * i)] = even[i];
        oversampled[(size_t) (2 * i + 1)] = odd[i];
    }
    lastUpSamples = (size_t) (2 * n);

    upChannel[0] = oversampled.data();
    return juce::dsp::AudioBlock<float> (upChannel, 1, lastUpSamples);
}

void HalfBandOversampling::processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept
{
    const int n = (int) std::min (output.getNumSamples(), lastUpSamples / 2);
    float* even = evenPhase();
    float* odd = oddPhase();
    for (int i = 0; i < n; ++i)
    {
        even[i] = oversampled[(size_t) (2 * i)];
        odd[i] = oversampled[(size_t) (2 * i + 1)];
    }
    downPhases (output.getChannelPointer (0), n, {});
}
} // namespace quendle
