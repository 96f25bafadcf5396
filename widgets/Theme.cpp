/*
 * Builds the two preset themes by starting from a default Theme and overwriting its colours.
 * Fields a preset leaves alone keep the struct's defaults: knobBrightness, knobTexture and gloss
 * stay at 1, and midnight keeps panelTexture at 0.045.
 */
#include "widgets/Theme.h"

namespace quilm
{
Theme Theme::flatCream()
{
    Theme t;
    t.background = juce::Colour (0xffd6d3c9);
    // The same colour at both ends makes the panel gradient a solid fill.
    t.backgroundBottom = juce::Colour (0xffd6d3c9);
    t.outline = juce::Colour (0xffb8b4a6);
    t.face = juce::Colour (0xffe4e1d6);
    t.faceShadow = juce::Colour (0xffb0ac9e);
    t.panelTexture = 0.0f;
    t.text = juce::Colour (0xff3a372f);
    t.textDim = juce::Colour (0xff7a7669);
    t.textStrong = juce::Colour (0xff2c2a24);
    t.accent = juce::Colour (0xff4a7a8c);
    t.meterNormal = juce::Colour (0xff639922);
    t.meterWarn = juce::Colour (0xffc99a5b);
    t.meterHot = juce::Colour (0xffd9534f);
    t.meterWell = juce::Colour (0xffbebaae);
    t.meterUnlit = juce::Colour (0xff3a372f);
    return t;
}

Theme Theme::midnight()
{
    Theme t;
    t.background = juce::Colour (0xff0e1420);
    t.backgroundBottom = juce::Colour (0xff141e30);
    t.outline = juce::Colour (0xff243048);
    // The defaults are fully transparent, so any colour a preset skips would draw as nothing.
    t.face = juce::Colour (0xff3a4a68);
    t.faceShadow = juce::Colour (0xff060a12);
    t.text = juce::Colour (0xffaabed7);
    t.textDim = juce::Colour (0xff5a6c88);
    t.textStrong = juce::Colour (0xff8ab0d4);
    t.accent = juce::Colour (0xff8ab0d4);
    t.meterNormal = juce::Colour (0xff58d878);
    t.meterWarn = juce::Colour (0xffe8b850);
    t.meterHot = juce::Colour (0xffe85848);
    t.meterWell = juce::Colour (0xff1a2233);
    t.meterUnlit = juce::Colour (0xff2a2620);
    return t;
}
} // namespace quilm
