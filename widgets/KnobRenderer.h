#pragma once

#include "widgets/Theme.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace quilm
{
/** The five knob looks. */
enum class KnobStyle : std::int32_t
{
    BrushedMetal = 0, ///< light metal cap with radial brushing on a dark ridged skirt; dark pointer groove
    DarkCap = 1,      ///< one glossy dark cap over the whole knob; cream pointer
    KnurledBlack = 2, ///< dark cap on a black ridged skirt; pointer in the theme accent
    FlatDark = 3,     ///< flat dark disc with a thin light pointer line
    Console = 4       ///< light body in the theme's face colours, dark inner cap, light pointer
};

/** Draws a knob in the square centred in bounds. proportion (0..1) is the pointer's place along the
    270-degree sweep, arcOrigin (0..1) where the value arc starts. Null colours mean the style's own.
    Proportions and origins are clamped to 0..1 (NaN draws as 0); an empty or non-finite square draws
    nothing. Keeps nothing between calls. */
void renderKnob (juce::Graphics& g, juce::Rectangle<float> bounds, float proportion, KnobStyle style,
                 const Theme& theme, unsigned int seed, bool showValueArc, const juce::Colour* capColour,
                 const juce::Colour* pointerColour, float arcOrigin);

/** The track and value arc around a knob; flat draws thinner strokes in the theme's colours. */
void renderKnobValueArc (juce::Graphics& g, juce::Rectangle<float> bounds, float proportion, const Theme& theme,
                         float arcOrigin, bool flat);

/** Geometry shared by the renderer and its tests. Angles are radians clockwise from straight up. */
namespace knobGeometry
{
    constexpr float sweep = 4.712389f;     // 270 degrees
    constexpr float halfSweep = 2.3561945f; // 135 degrees

    /** The largest square centred in bounds. */
    juce::Rectangle<float> square (juce::Rectangle<float> bounds);

    /** Radius of the knob's body for a square of the given side; the value arc takes a ring of it. */
    float bodyRadius (float side, bool showValueArc);

    /** Radius of the track and value arc. */
    float arcRadius (float side);

    /** Pointer angle of a proportion of the sweep: -135 degrees at 0, +135 degrees at 1. */
    float pointerAngle (float proportion);

    /** Number of ridges on a skirt of the given body radius. */
    int ridgeCount (float bodyRadius);

    /** A proportion or origin as drawn: clamped to 0..1, NaN as 0. */
    float drawableProportion (float proportion);
} // namespace knobGeometry
} // namespace quilm
