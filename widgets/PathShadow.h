#pragma once

#include <juce_graphics/juce_graphics.h>

/** The soft drop shadow of a path, as the framework draws it, only faster: the blur runs over whole
    rows at a time instead of walking down each column, with the same integer rounding, so every
    byte of the mask and so every pixel comes out the same. */
namespace quilm
{
/** Draws what shadow.drawForPath (g, path) draws: the same mask image, placed by the same
    drawImageAt call in shadow.colour. */
void drawPathShadow (juce::Graphics& g, const juce::DropShadow& shadow, const juce::Path& path);

/** Blurs a single-channel mask of at least 3 x 3 in place, as juce::DropShadow does: 2 x radius
    passes of a rounded three-tap average along every row, then as many down every column. */
void blurShadowMask (juce::Image& mask, int radius);
} // namespace quilm
