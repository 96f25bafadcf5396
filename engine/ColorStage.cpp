#include "engine/ColorStage.h"

#include "engine/Decibels.h"
#include "engine/DetectorParts.h"
#include "engine/FastMath.h"
#include "engine/KernelWidth.h"

namespace quendle
{
ColorParams defaultColorParams (int branch) noexcept
{
    static constexpr ColorParams tbl[4] = {
        { 18000.0f, 3.0f, 0, -0.3f },  // VCA
        { 16000.0f, 4.0f, 1, -0.6f },  // MU
        { 18000.0f, 6.0f, 2, -0.8f },  // FET
        { 19000.0f, 1.5f, 0, -0.1f },  // CHNL
    };
    return tbl[juce::jlimit (0, 3, branch)];
}

void ColorStage::setParams (const ColorParams& p) noexcept
{
    params = p;
    updateLowPass();
}

void ColorStage::updateLowPass() noexcept
{
    lpCoefL = lpCoefR = onePoleCoefficient (params.lpfHz, sampleRate);
}

void ColorStage::prepare (double newSampleRate, int maxBlock)
{
    sampleRate = newSampleRate;
    updateLowPass();
    lpStateL = lpStateR = 0.0f;
    osL.prepare (maxBlock);
    osR.prepare (maxBlock);
    reset();
}

void ColorStage::reset() noexcept
{
    lpStateL = lpStateR = 0.0f;
    osL.reset();
    osR.reset();
}

float ColorStage::shape (float x) const noexcept
{
    return shapeDriven (x * driveGain(), params.shape);
}

float ColorStage::driveGain() const noexcept
{
    return dbToGain (params.driveDb + extraDriveDb);
}

float ColorStage::shapeDriven (float u, int shapeIndex) noexcept
{
    switch (shapeIndex)
    {
        case 1: shapeAsymmetric (u); return u;
        case 2:
        {
            // The tanh of the blocks, so that one sample and a block agree whatever the C library does.
            lanes::FloatLanes<4> v { u, u, u, u };
            fastmath::tanhOf (v);
            return v[0];
        }
        default: shapeOdd (u); return u;
    }
}

namespace
{
// One recursion per buffer, all advanced in the same loop: each is a serial chain of three float
// operations per sample, so side by side they overlap. The states live in locals: as members they
// would go through memory on every step.
template <size_t Chains>
void lowPassSideBySide (float* const* buffers, float* const* states, const float* coefs, int numSamples) noexcept
{
    float* data[Chains];
    float state[Chains], coef[Chains];
    for (size_t c = 0; c < Chains; ++c)
    {
        data[c] = buffers[c];
        state[c] = *states[c];
        coef[c] = coefs[c];
    }
    for (int i = 0; i < numSamples; ++i)
#pragma GCC unroll 8
        for (size_t c = 0; c < Chains; ++c)
        {
            state[c] = state[c] + (data[c][i] - state[c]) * coef[c];
            data[c][i] = state[c];
        }
    for (size_t c = 0; c < Chains; ++c)
        *states[c] = state[c];
}

enum class Curve { odd, asymmetric, tanh };

template <Curve curve, typename Floats>
QUENDLE_LANES_INLINE void shapeCurve (Floats& u) noexcept
{
    if constexpr (curve == Curve::tanh)
        fastmath::tanhOf (u);
    else if constexpr (curve == Curve::asymmetric)
        ColorStage::shapeAsymmetric (u);
    else
        ColorStage::shapeOdd (u);
}

template <Curve curve, typename Floats>
QUENDLE_LANES_INLINE void shapeLanes (float* data, size_t numSamples, float driveGain, float outputGain) noexcept
{
    lanes::forEachVector<Floats> (numSamples, [=] (size_t i, auto count) QUENDLE_LANE_STEP
    {
        Floats v;
        lanes::loadFirst (v, data + i, count);
        v *= driveGain;
        shapeCurve<curve> (v);
        v *= outputGain;
        lanes::storeFirst (data + i, v, count);
    });
}

// TanhFloats: the tanh's lanes, where they differ from the cheaper curves'.
template <typename Floats, typename TanhFloats = Floats>
QUENDLE_LANES_INLINE void shapeBuffer (float* data, size_t numSamples, float driveGain, float outputGain,
                                       int shapeIndex) noexcept
{
    switch (shapeIndex)
    {
        case 1: shapeLanes<Curve::asymmetric, Floats> (data, numSamples, driveGain, outputGain); break;
        case 2: shapeLanes<Curve::tanh, TanhFloats> (data, numSamples, driveGain, outputGain); break;
        default: shapeLanes<Curve::odd, Floats> (data, numSamples, driveGain, outputGain); break;
    }
}

void shapeBufferSse2 (float* data, size_t numSamples, float driveGain, float outputGain, int shapeIndex) noexcept
{
    shapeBuffer<lanes::FloatLanes<4>> (data, numSamples, driveGain, outputGain, shapeIndex);
}

QUENDLE_KERNEL_AVX2 void shapeBufferAvx2 (float* data, size_t numSamples, float driveGain,
                                          float outputGain, int shapeIndex) noexcept
{
    shapeBuffer<lanes::FloatLanes<8>> (data, numSamples, driveGain, outputGain, shapeIndex);
}

QUENDLE_KERNEL_AVX512 void shapeBufferAvx512 (float* data, size_t numSamples, float driveGain,
                                              float outputGain, int shapeIndex) noexcept
{
    // The tanh in half the width: its two divisions take more than twice as long in 16 lanes as in 8.
    shapeBuffer<lanes::FloatLanes<16>, lanes::FloatLanes<8>> (data, numSamples, driveGain, outputGain, shapeIndex);
}

void shapeBufferInActiveWidth (float* data, size_t numSamples, float driveGain, float outputGain, int shapeIndex) noexcept
{
    constexpr kernels::PerWidth<decltype (shapeBufferSse2)> kernel { shapeBufferSse2, shapeBufferAvx2, shapeBufferAvx512 };
    kernel.chosen() (data, numSamples, driveGain, outputGain, shapeIndex);
}
} // namespace

void tanhInPlace (float* data, size_t numSamples) noexcept
{
    shapeBufferInActiveWidth (data, numSamples, 1.0f, 1.0f, 2);
}

void ColorStage::processBlock (float* left, float* right, int numSamples, bool stereo) noexcept
{
    if (numSamples <= 0)
        return;

    float* const buffers[] = { left, right };
    float* const states[] = { &lpStateL, &lpStateR };
    const float coefs[] = { lpCoefL, lpCoefR };
    if (stereo)
        lowPassSideBySide<2> (buffers, states, coefs, numSamples);
    else
        lowPassSideBySide<1> (buffers, states, coefs, numSamples);

    shapeBlock (left, right, numSamples, stereo);
}

void ColorStage::processBranches (std::array<ColorStage, kBranches>& stages, const std::array<float*, kBranches>& left,
                                  const std::array<float*, kBranches>& right, int numSamples, bool stereo) noexcept
{
    if (numSamples <= 0)
        return;

    // Lefts first, then rights, so a mono block takes the first half.
    float* buffers[2 * kBranches];
    float* states[2 * kBranches];
    float coefs[2 * kBranches];
    for (size_t b = 0; b < kBranches; ++b)
    {
        buffers[b] = left[b];
        buffers[kBranches + b] = right[b];
        states[b] = &stages[b].lpStateL;
        states[kBranches + b] = &stages[b].lpStateR;
        coefs[b] = stages[b].lpCoefL;
        coefs[kBranches + b] = stages[b].lpCoefR;
    }
    if (stereo)
        lowPassSideBySide<2 * kBranches> (buffers, states, coefs, numSamples);
    else
        lowPassSideBySide<kBranches> (buffers, states, coefs, numSamples);

    for (size_t b = 0; b < kBranches; ++b)
        stages[b].shapeBlock (left[b], right[b], numSamples, stereo);
}

void ColorStage::shapeBlock (float* left, float* right, int numSamples, bool stereo) noexcept
{
    const float trimGain = dbToGain (params.trimDb);
    shapeAndTrim (left, numSamples, osL, trimGain);
    if (stereo)
        shapeAndTrim (right, numSamples, osR, trimGain);
}

void ColorStage::shapeAndTrim (float* data, int numSamples, Oversampler2x& os, float trimGain) noexcept
{
    // The drive gain is fixed for the block; only the shaping itself runs per sample.
    const float gain = driveGain();
    const auto shapeAll = [this, gain] (float* samples, size_t n, float outputGain)
    { shapeBufferInActiveWidth (samples, n, gain, outputGain, params.shape); };

    if (hq)
    {
        os.processBlockInPlace (data, numSamples, [&shapeAll] (float* up, size_t n) { shapeAll (up, n, 1.0f); }, trimGain);
    }
    else
    {
        // A shaped sample times the trim, as in two passes: the shaper's result is a float either way.
        shapeAll (data, (size_t) numSamples, trimGain);
    }
}
} // namespace quendle
