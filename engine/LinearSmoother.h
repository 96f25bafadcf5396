#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quendle
{
/** A linear SmoothedValue that leaves a running ramp alone when the new target differs from the
    present one only by float noise: within the smallest normal float, or within one epsilon of the
    larger magnitude. (The framework's own test here is exact equality.) */
class LinearSmoother : public juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>
{
public:
    using Base = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    explicit LinearSmoother (float initialValue = 0.0f) noexcept : Base (initialValue) {}

    static bool approximatelyEqual (float a, float b) noexcept
    {
        if (! (std::isfinite (a) && std::isfinite (b)))
            return a == b;
        const float diff = std::abs (a - b);
        return diff <= std::numeric_limits<float>::min()
            || diff <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
    }

    void setTargetValue (float newValue) noexcept
    {
        if (approximatelyEqual (newValue, getTargetValue()))
            return;
        Base::setTargetValue (newValue);
    }

    /** Jumps to the target; no ramp remains. */
    void snap() noexcept { setCurrentAndTargetValue (getTargetValue()); }
};
} // namespace quendle
