#pragma once

#include "support/TestSignals.h"

#include <vector>

namespace quendle::testing
{
/** Programme material whose level steps between silence, -30, -12, 0 and +12 dB every 50 ms, so
    the models spend time below their knees, inside them, far above them and releasing. */
inline std::vector<float> makeSteppedProgramme (int numSamples, double rate, juce::int64 seed)
{
    auto out = makeProgramme (numSamples, rate, seed);
    const float stepsDb[] = { -30.0f, 0.0f, -200.0f, 12.0f, -12.0f, 6.0f, -200.0f, 0.0f };
    const int step = (int) (rate * 0.05);
    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] *= juce::Decibels::decibelsToGain (stepsDb[(i / step) % 8], -150.0f);
    return out;
}
} // namespace quendle::testing
