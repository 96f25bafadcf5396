#pragma once

#include <juce_graphics/juce_graphics.h>

/** Small colour and shape shorthands the widgets paint with. */
namespace quilm::shades
{
inline juce::Colour black (float alpha) { return juce::Colours::black.withAlpha (alpha); }
inline juce::Colour white (float alpha) { return juce::Colours::white.withAlpha (alpha); }

/** Whether a background counts as light, which picks the light or dark drawing variant. */
inline bool isLight (juce::Colour background) { return background.getPerceivedBrightness() > 0.5f; }

inline juce::Path roundedRectanglePath (juce::Rectangle<float> r, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (r, corner);
    return p;
}
} // namespace quilm::shades
