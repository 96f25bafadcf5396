#include "engine/ColorStage.h"

#include "engine/Decibels.h"
#include "engine/DetectorParts.h"
#include "engine/FastMath.h"

#include <cmath>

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
        case 1: return shapeAsymmetric (u);
        case 2: return std::tanh (u);
        default: return shapeOdd (u);
    }
}

void ColorStage::processBlock (float* left, float* right, int numSamples, bool stereo) noexcept
{
    if (numSamples <= 0)
        return;

    // Both channels' low-passes in one loop: each is a serial recursion, so together they overlap.
    // The states live in locals: as members they would go through memory on every step.
    float stateL = lpStateL, stateR = lpStateR;
    const float coefL = lpCoefL, coefR = lpCoefR;
    if (stereo)
        for (int i = 0; i < numSamples; ++i)
        {
            stateL = stateL + (left[i] - stateL) * coefL;
            left[i] = stateL;
            stateR = stateR + (right[i] - stateR) * coefR;
            right[i] = stateR;
        }
    else
        for (int i = 0; i < numSamples; ++i)
        {
            stateL = stateL + (left[i] - stateL) * coefL;
            left[i] = stateL;
        }
    lpStateL = stateL;
    lpStateR = stateR;

    const float trimGain = dbToGain (params.trimDb);
    shapeAndTrim (left, numSamples, osL, trimGain);
    if (stereo)
        shapeAndTrim (right, numSamples, osR, trimGain);
}

namespace
{
// One pass of a shaper over a buffer, so each shaper's loop vectorises on its own.
template <typename Shaper>
void shapeInPlace (float* data, size_t numSamples, float driveGain, float outputGain, Shaper shaper) noexcept
{
    for (size_t i = 0; i < numSamples; ++i)
        data[i] = shaper (data[i] * driveGain) * outputGain;
}
} // namespace

void ColorStage::shapeAndTrim (float* data, int numSamples, Oversampler2x& os, float trimGain) noexcept
{
    // The drive gain is fixed for the block; only the shaping itself runs per sample.
    const float gain = driveGain();
    const auto shapeAll = [shapeIndex = params.shape, gain] (float* samples, size_t n, float outputGain)
    {
        switch (shapeIndex)
        {
            case 1: shapeInPlace (samples, n, gain, outputGain, shapeAsymmetric); break;
            // The C library's tanh: an inline one, though closer to exact, moved the output by several
            // float steps through the downsampling filter.
            case 2: shapeInPlace (samples, n, gain, outputGain, [] (float u) { return std::tanh (u); }); break;
            default: shapeInPlace (samples, n, gain, outputGain, shapeOdd); break;
        }
    };

    if (hq)
    {
        os.processBlockInPlace (data, numSamples, [&shapeAll] (float* up, size_t n) { shapeAll (up, n, 1.0f); });
        for (int i = 0; i < numSamples; ++i)
            data[i] *= trimGain;
    }
    else
    {
        // A shaped sample times the trim, as in two passes: the shaper's result is a float either way.
        shapeAll (data, (size_t) numSamples, trimGain);
    }
}
} // namespace quendle
