/*
 * Builds the editor's theme by starting from flatCream and overriding colours, panel texture, knob
 * brightness and gloss; every other field keeps flatCream's value.
 */
#include "editor/EditorTheme.h"

quilm::Theme makeEditorTheme()
{
    auto t = quilm::Theme::flatCream();
    t.background = juce::Colour (0xffe5e2da);
    t.backgroundBottom = juce::Colour (0xffd7d3ca);
    t.outline = juce::Colour (0xffc3beb3);
    t.face = juce::Colour (0xfffffcf5);
    t.faceShadow = juce::Colour (0xffaaa59a);
    t.panelTexture = 0.014f;
    t.text = juce::Colour (0xff45423a);
    t.textDim = juce::Colour (0xff777267);
    t.textStrong = juce::Colour (0xff37342e);
    t.meterWell = juce::Colour (0xffd9d5cb);
    t.knobBrightness = 1.05f;
    t.gloss = 0.72f;
    return t;
}
