#include "engine/ColorStage.h"

#include "engine/Decibels.h"
#include "engine/DetectorParts.h"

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
    if (shapeIndex == 2)
        return std::tanh (u);

    const float c = juce::jlimit (-1.5f, 1.5f, u);
    constexpr float quadratic = -0.12f;
    constexpr float cubic = -1.0f / 6.0f;
    if (shapeIndex == 1)
        return c + quadratic * c * c + cubic * c * c * c;
    return c + cubic * c * c * c;
}

void ColorStage::processBlock (float* left, float* right, int numSamples, bool stereo) noexcept
{
    if (numSamples <= 0)
        return;

    // Both channels' low-passes in one loop: each is a serial recursion, so together they overlap.
    if (stereo)
        for (int i = 0; i < numSamples; ++i)
        {
            lpStateL = lpStateL + (left[i] - lpStateL) * lpCoefL;
            left[i] = lpStateL;
            lpStateR = lpStateR + (right[i] - lpStateR) * lpCoefR;
            right[i] = lpStateR;
        }
    else
        for (int i = 0; i < numSamples; ++i)
        {
            lpStateL = lpStateL + (left[i] - lpStateL) * lpCoefL;
            left[i] = lpStateL;
        }

    const float trimGain = dbToGain (params.trimDb);
    shapeAndTrim (left, numSamples, osL, trimGain);
    if (stereo)
        shapeAndTrim (right, numSamples, osR, trimGain);
}

void ColorStage::shapeAndTrim (float* data, int numSamples, Oversampler2x& os, float trimGain) noexcept
{
    // The drive gain is fixed for the block; only the shaping itself runs per sample.
    const float gain = driveGain();
    const int shapeIndex = params.shape;
    const auto shaper = [gain, shapeIndex] (float s) { return shapeDriven (s * gain, shapeIndex); };

    if (hq)
        os.processInPlace (data, numSamples, shaper);
    else
        for (int i = 0; i < numSamples; ++i)
            data[i] = shaper (data[i]);

    for (int i = 0; i < numSamples; ++i)
        data[i] *= trimGain;
}
} // namespace quendle
