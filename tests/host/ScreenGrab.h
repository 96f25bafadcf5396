#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quendle::testing
{
/** The pixels of an area of the screen as the X server shows them, whichever process drew them; an
    invalid image when there is no display. */
juce::Image grabScreen (juce::Rectangle<int> area);
} // namespace quendle::testing
