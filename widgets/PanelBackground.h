#pragma once

#include "widgets/Theme.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quilm
{
/** The panel every widget and the editor stand on: vertical gradient, brushed texture, seams. */
struct PanelBackground
{
    /** seamYs are the y positions of engraved seams across the full width; they are not clipped to
        bounds. */
    static void paintInto (juce::Graphics& g, juce::Rectangle<float> bounds, const Theme& theme, unsigned seed,
                           const std::vector<float>& seamYs);
};
} // namespace quilm
