/*
 * Derives the per-sample smoothing and filter coefficients of the detector parts from their times
 * or frequencies and the sample rate. Each prepare stores the new rate before recomputing, since
 * every coefficient depends on it.
 */
#include "engine/DetectorParts.h"

#include <juce_core/juce_core.h>

namespace quendle
{
float timeCoefficient (float timeMs, double sampleRate) noexcept
{
    const auto rate = static_cast<float> (sampleRate);
    // For example, 1 ms at 48 kHz gives 1 - exp(-1/48) ≈ 0.0206 of the remaining gap per sample.
    // The 0.001 ms floor keeps a zero time from dividing by zero.
    return 1.0f - std::exp (-1.0f / (rate * std::max (timeMs, 0.001f) * 0.001f));
}

float onePoleCoefficient (float hz, double sampleRate) noexcept
{
    const auto rate = static_cast<float> (sampleRate);
    return 1.0f - std::exp (-juce::MathConstants<float>::twoPi * hz / rate);
}

float driveGainForNorm (float drive) noexcept
{
    const float d = juce::jlimit (0.0f, 10.0f, drive);
    // Drive 0 gives -6 dB, 2.5 gives 0 dB and 10 gives +18 dB.
    const float db = d * 2.4f - 6.0f;
    return std::pow (10.0f, db / 20.0f);
}

void LevelDetector::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    coef = timeCoefficient (windowMs, sampleRate);
    meanSquare = 0.0f;
}

void GrBallistics::updateCoefs() noexcept
{
    coefs[0] = timeCoefficient (attackMs, sampleRate);
    coefs[1] = timeCoefficient (releaseMs, sampleRate);
    coefs[2] = timeCoefficient (releaseAMs, sampleRate);
    coefs[3] = timeCoefficient (releaseBMs, sampleRate);
}

void ScHpf::setHz (float newHz) noexcept
{
    hz = newHz;
    // At or below 20.5 Hz the filter passes d through and the coefficients keep their last values.
    enabled = hz > 20.5f;
    if (enabled)
        updateCoefs();
}

void ScHpf::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    setHz (hz);
    clear();
}

void ScHpf::updateCoefs() noexcept
{
    const float c = onePoleCoefficient (hz, sampleRate);
    coefL1 = coefL2 = coefR1 = coefR2 = c;
}
} // namespace quendle
