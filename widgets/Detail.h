#pragma once

#include "widgets/Theme.h"

#include <juce_graphics/juce_graphics.h>

/** Drawing routines shared by every widget and the editor. Texture routines seed their own
    juce::Random, so a seed always gives the same picture; nothing is cached between paints.
    innerShadow and specularSpot restore the graphics state they change; the others leave the last
    colour, gradient or font set. */
namespace quilm::detail
{
/** Straight streaks along the grain: vertical or horizontal. */
void brushedLinear (juce::Graphics& g, juce::Rectangle<float> bounds, bool vertical, unsigned seed, float intensity);

/** Circular brushing: at least 40 short arcs between the two radii. */
void brushedRadial (juce::Graphics& g, juce::Point<float> centre, float innerRadius, float outerRadius,
                    unsigned seed, float intensity);

/** Recessed look inside a rounded rectangle: three dark rings and a light bottom line. */
void innerShadow (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerRadius, float strength);

/** What innerShadow fills: the rounded rectangle it clips to, its rings' strokes and its bottom line,
    stroked for one pixel scale. A widget that repaints often keeps them: stroking costs more than
    filling the few rows of a partial repaint. */
struct InnerShadowShapes
{
    juce::Path clip;
    juce::Path rings[3];
    juce::Path bottomLine;
};

InnerShadowShapes innerShadowShapes (juce::Rectangle<float> bounds, float cornerRadius, float pixelScale);

/** innerShadow from shapes made for the context's pixel scale. */
void innerShadow (juce::Graphics& g, const InnerShadowShapes& shapes, float strength);

/** A lit lamp: four discs of falling size and rising alpha, then a small white highlight. */
void ledGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float intensity);

/** The area ledGlow paints: its widest disc. */
juce::Rectangle<float> ledGlowBounds (juce::Point<float> centre, float radius);

/** Rim light up the upper left of a circular body. */
void fresnelRim (juce::Graphics& g, juce::Rectangle<float> bounds, float strength);

/** A soft highlight inside the ellipse of body, rotated by angle (radians) about its centre. */
void specularSpot (juce::Graphics& g, juce::Rectangle<float> body, juce::Rectangle<float> spot, float angle,
                   float strength);

/** Whether a text drawn in box can put a pixel inside the clip, allowing for glyphs that overhang the
    box. The framework lays a text out before its renderer finds that no glyph falls inside a partial
    repaint, so a paint asks this first. */
bool textMayShow (const juce::Graphics& g, juce::Rectangle<float> box);

/** Printed panel text: an embossed copy one pixel down, then the face in theme.text. */
void silkscreen (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> bounds, const Theme& theme,
                 float fontHeight, bool lightBackground, juce::Justification justification);
} // namespace quilm::detail
