#include "editor/ValueLabelText.h"

#include <cmath>

namespace quendle::editor
{
juce::String driveLabelText (double drive)
{
    return "DRIVE " + juce::String (drive, 1);
}

juce::String trimLabelText (float trimDb)
{
    // The sign is written by hand so that a negative zero reads +0.0, not +-0.0.
    return (trimDb >= 0.0f ? "+" : "-") + juce::String (std::abs (trimDb), 1);
}

juce::String hpfLabelText (double hz)
{
    return juce::String (juce::roundToInt (hz)) + " Hz";
}
} // namespace quendle::editor
