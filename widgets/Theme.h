#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quilm
{
/** Colours and finish values of the widget kit; every widget holds a copy and is restyled by
    assigning a whole record. */
struct Theme
{
    juce::Colour background { 0x00000000 };
    juce::Colour backgroundBottom { 0x00000000 };
    juce::Colour outline { 0x00000000 };
    juce::Colour face { 0x00000000 };
    juce::Colour faceShadow { 0x00000000 };
    float panelTexture = 0.045f;
    juce::Colour text { 0x00000000 };
    juce::Colour textDim { 0x00000000 };
    juce::Colour textStrong { 0x00000000 };
    juce::Colour accent { 0x00000000 };
    juce::Colour meterNormal { 0x00000000 };
    juce::Colour meterWarn { 0x00000000 };
    juce::Colour meterHot { 0x00000000 };
    juce::Colour meterWell { 0x00000000 };
    juce::Colour meterUnlit { 0x00000000 };
    float knobBrightness = 1.0f;
    float knobTexture = 1.0f;
    float gloss = 1.0f;

    /** Light cream, flat panel without texture. */
    static Theme flatCream();
    /** Dark blue with a brushed panel: every widget's theme until its owner assigns another. */
    static Theme midnight();
};
} // namespace quilm
