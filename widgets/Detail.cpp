/*
 * Paints the widgets' shared surface details: brushed-metal streaks and arcs, recessed inner
 * shadows, lamp glows, rim and specular highlights, and embossed panel text. Each texture routine
 * builds its own juce::Random from the seed and draws a fixed number of values per mark, so the
 * same seed and size always give the same picture. The inner shadow is split in two:
 * innerShadowShapes strokes its paths once for a pixel scale, and the second innerShadow overload
 * fills them. This lets a widget keep the shapes between paints. The one-step innerShadow does
 * both on every call.
 */
#include "widgets/Detail.h"

#include "widgets/FontOptions.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

namespace quilm::detail
{
namespace
{
constexpr float kTwoPi = 6.2831855f;

juce::Random textureRandom (unsigned seed)
{
    // Widened without sign, so every seed gives its own sequence.
    return juce::Random (static_cast<juce::int64> (seed));
}

juce::Colour streakColour (juce::Random& random)
{
    return random.nextBool() ? juce::Colours::white : juce::Colours::black;
}

juce::Line<float> verticalStreak (float px, float py, float length, float bottom)
{
    return { px, py, px, std::min (bottom, py + length) };
}

juce::Line<float> horizontalStreak (float px, float py, float length, float right)
{
    return { px, py, std::min (right, px + length), py };
}

/** Whole pixels holding everything a streak of width 0.6 paints, with a pixel to spare. */
juce::Rectangle<int> streakBounds (juce::Line<float> streak)
{
    return juce::Rectangle<float> (streak.getStart(), streak.getEnd()).expanded (1.0f).getSmallestIntegerContainer();
}

struct Ring
{
    float inset, drop, alpha, thickness;
};
// The inner shadow's rings: darkest and widest at the edge, fading inwards and falling slightly, as
// from a light above.
constexpr Ring kRings[] { { 0.0f, 0.0f, 0.28f, 1.6f }, { 0.8f, 0.4f, 0.13f, 1.2f }, { 1.6f, 0.8f, 0.06f, 0.8f } };
// Both loops below index kRings and InnerShadowShapes::rings by the same counter, so the two must
// keep the same length.
static_assert (std::size (kRings) == std::extent_v<decltype (InnerShadowShapes::rings)>);

// Shared by ledGlow's widest disc and ledGlowBounds, so the reported area always matches what is
// painted.
constexpr float kWidestGlowDisc = 8.0f; // a lit lamp's widest disc, in radii
} // namespace

void brushedLinear (juce::Graphics& g, juce::Rectangle<float> bounds, bool vertical, unsigned seed, float intensity)
{
    // Everything below depends on the seed, so the same seed gives the same streaks on every
    // repaint, whatever part of the area is being redrawn.
    auto random = textureRandom (seed);
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto right = x + w, bottom = y + h;
    // One streak per 0.9 pixel across the grain. For example, a vertical 100 px wide area gets 90
    // streaks; an area under about 1.2 px across gets none.
    const auto count = static_cast<int> (0.9f * (vertical ? w : h));

    for (int i = 0; i < count; ++i)
    {
        // Five draws per streak, in a fixed order: across the grain, along it, length, shade, alpha.
        const auto across = random.nextFloat();
        const auto along = random.nextFloat();
        // Lengths run from 8 to 46 px; verticalStreak and horizontalStreak cut a streak off at the
        // area's far edge.
        const auto length = random.nextFloat() * 38.0f + 8.0f;
        const auto colour = streakColour (random);
        // Alpha lies between 0.4 and 1.0 before it is scaled by intensity.
        const auto alpha = (random.nextFloat() * 0.6f + 0.4f) * intensity;

        g.setColour (colour.withAlpha (alpha));

        const auto streak = vertical ? verticalStreak (across * w + x, along * h + y, length, bottom)
                                     : horizontalStreak (along * w + x, across * h + y, length, right);

        // The renderer would still rasterise a streak that misses a partial repaint across the
        // region's whole bounding box; its numbers are drawn all the same, so the texture stays put.
        if (g.clipRegionIntersects (streakBounds (streak)))
            g.drawLine (streak, 0.6f);
    }
}

void brushedRadial (juce::Graphics& g, juce::Point<float> centre, float innerRadius, float outerRadius,
                    unsigned seed, float intensity)
{
    auto random = textureRandom (seed);
    // At least 40 arcs, and more for large radii. For example, an outer radius of 30 gives 90
    // arcs.
    const auto count = std::max (40, static_cast<int> (3.0f * outerRadius));

    for (int i = 0; i < count; ++i)
    {
        const auto radius = random.nextFloat() * (outerRadius - innerRadius) + innerRadius;
        const auto start = random.nextFloat() * kTwoPi;
        // Sweeps run from 0.3 to 1.6 radians, so each arc is a short stroke rather than a ring.
        const auto sweep = random.nextFloat() * 1.3f + 0.3f;
        const auto colour = streakColour (random);
        // Much fainter than the linear streaks: alpha 0.02 to 0.07, times intensity.
        const auto alpha = (random.nextFloat() * 0.05f + 0.02f) * intensity;

        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, start, start + sweep, true);
        g.setColour (colour.withAlpha (alpha));
        g.strokePath (arc, juce::PathStrokeType (0.7f));
    }
}

void innerShadow (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerRadius, float strength)
{
    // Strokes all the shapes again on every call, at the context's physical pixel scale; a widget
    // that repaints often can keep the result of innerShadowShapes instead.
    innerShadow (g, innerShadowShapes (bounds, cornerRadius, g.getInternalContext().getPhysicalPixelScaleFactor()),
                 strength);
}

// The same paths Graphics::drawRoundedRectangle and drawLine would build, so the pixels are the same.
InnerShadowShapes innerShadowShapes (juce::Rectangle<float> bounds, float cornerRadius, float pixelScale)
{
    InnerShadowShapes shapes;
    shapes.clip.addRoundedRectangle (bounds, cornerRadius);

    for (size_t i = 0; i < std::size (kRings); ++i)
    {
        const auto& ring = kRings[i];
        juce::Path outline;
        // Each ring is the outline shrunk by its inset and moved down by its drop, so the inner
        // rings sit lower, away from the top edge.
        outline.addRoundedRectangle (bounds.reduced (ring.inset).translated (0.0f, ring.drop), cornerRadius);
        juce::PathStrokeType (ring.thickness).createStrokedPath (shapes.rings[i], outline, {}, pixelScale);
    }

    // Half a pixel above the bottom, so the 1 px line covers the bottom pixel row. It runs between
    // the corners and stays off their curves.
    const auto lineY = bounds.getBottom() - 0.5f;
    shapes.bottomLine.addLineSegment ({ bounds.getX() + cornerRadius, lineY, bounds.getRight() - cornerRadius, lineY },
                                      1.0f);
    return shapes;
}

void innerShadow (juce::Graphics& g, const InnerShadowShapes& shapes, float strength)
{
    const juce::Graphics::ScopedSaveState saved (g);
    // Confines the rings to the rounded rectangle, so only their inner halves show.
    g.reduceClipRegion (shapes.clip);

    for (size_t i = 0; i < std::size (kRings); ++i)
    {
        g.setColour (juce::Colours::black.withAlpha (kRings[i].alpha * strength));
        g.fillPath (shapes.rings[i]);
    }

    g.setColour (juce::Colours::white.withAlpha (0.06f * strength));
    g.fillPath (shapes.bottomLine);
}

void ledGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float intensity)
{
    struct Disc
    {
        float diameter, alpha; // diameter in radii
    };
    // Drawn widest first. Each smaller disc is painted over the larger ones, so alpha builds up
    // towards the centre. For example, a radius of 5 gives discs 40, 28, 18 and 10 px across.
    constexpr Disc kDiscs[] { { kWidestGlowDisc, 0.04f }, { 5.6f, 0.09f }, { 3.6f, 0.2f }, { 2.0f, 0.5f } };

    for (const auto& disc : kDiscs)
    {
        const auto d = disc.diameter * radius;
        g.setColour (colour.withAlpha (disc.alpha * intensity));
        g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (centre));
    }

    const auto d = 0.7f * radius;
    // The highlight is shifted up and left by 0.15 radius, so it reads as a reflection of light
    // from the upper left.
    const auto highlightCentre = centre - juce::Point<float> (0.15f * radius, 0.15f * radius);
    g.setColour (juce::Colours::white.withAlpha (0.55f * intensity));
    g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (highlightCentre));
}

juce::Rectangle<float> ledGlowBounds (juce::Point<float> centre, float radius)
{
    return juce::Rectangle<float> (kWidestGlowDisc * radius, kWidestGlowDisc * radius).withCentre (centre);
}

void fresnelRim (juce::Graphics& g, juce::Rectangle<float> bounds, float strength)
{
    const auto centre = bounds.getCentre();
    juce::Path arc;
    // The radii are inset by half a pixel so that the 1.1 px stroke stays mostly inside the body.
    // The arc runs from -2.6 to -0.35 radians.
    arc.addCentredArc (centre.x, centre.y, bounds.getWidth() / 2.0f - 0.5f, bounds.getHeight() / 2.0f - 0.5f, 0.0f,
                       -2.6f, -0.35f, true);
    g.setColour (juce::Colours::white.withAlpha (0.35f * strength));
    g.strokePath (arc, juce::PathStrokeType (1.1f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void specularSpot (juce::Graphics& g, juce::Rectangle<float> body, juce::Rectangle<float> spot, float angle,
                   float strength)
{
    const juce::Graphics::ScopedSaveState saved (g);

    juce::Path clip;
    clip.addEllipse (body);
    g.reduceClipRegion (clip);
    // The clip is set before the rotation, so the body ellipse is clipped unrotated; only the
    // spot's gradient and ellipse turn.
    g.addTransform (juce::AffineTransform::rotation (angle, body.getCentreX(), body.getCentreY()));

    // The gradient fades from white at the spot's top to transparent at its bottom, in the rotated
    // frame.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.28f * strength), spot.getCentreX(),
                                             spot.getY(), juce::Colours::transparentWhite, spot.getCentreX(),
                                             spot.getBottom(), false));
    g.fillEllipse (spot);
}

bool textMayShow (const juce::Graphics& g, juce::Rectangle<float> box)
{
    constexpr int kOverhang = 4;
    // Grows the box by 4 whole pixels on every side, to allow for glyphs that reach past it.
    return g.clipRegionIntersects (box.getSmallestIntegerContainer().expanded (kOverhang));
}

void silkscreen (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> bounds, const Theme& theme,
                 float fontHeight, bool lightBackground, juce::Justification justification)
{
    g.setFont (FontOptions (fontHeight, juce::Font::bold));

    // The offset copy is light on a light background and dark otherwise; the face drawn next
    // covers all of it except a one-pixel edge below.
    g.setColour (lightBackground ? juce::Colours::white.withAlpha (0.35f) : juce::Colours::black.withAlpha (0.5f));
    g.drawText (text, bounds.translated (0.0f, 1.0f), justification, true);

    g.setColour (theme.text);
    g.drawText (text, bounds, justification, true);
}
} // namespace quilm::detail
