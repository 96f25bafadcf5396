/*
 * Gives tests a gtest assertion that two images match exactly; a size or format mismatch is
 * reported before any pixel is read.
 */
#pragma once

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

namespace quendle::testing
{
/** Same format, size and every pixel (for a single-channel mask, every byte); names the first
    pixel that differs. */
inline ::testing::AssertionResult samePixels (const juce::Image& actual, const juce::Image& expected)
{
    // Checked before the loop, so the loop below can read both images with the same coordinates.
    if (actual.getBounds() != expected.getBounds() || actual.getFormat() != expected.getFormat())
        return ::testing::AssertionFailure() << "images of " << actual.getBounds().toString() << " and "
                                             << expected.getBounds().toString() << " or of other formats";
    // Rows outside, columns inside: the pixel reported is the first difference in reading order,
    // top row first, left to right.
    for (int y = 0; y < actual.getHeight(); ++y)
        for (int x = 0; x < actual.getWidth(); ++x)
            if (actual.getPixelAt (x, y) != expected.getPixelAt (x, y))
                return ::testing::AssertionFailure() << "pixel " << x << ", " << y << ": "
                                                     << actual.getPixelAt (x, y).toDisplayString (true) << " not "
                                                     << expected.getPixelAt (x, y).toDisplayString (true);
    return ::testing::AssertionSuccess();
}
} // namespace quendle::testing
