/*
 * Tests for the panel painting helpers in quilm::detail (brushed linear and radial textures, inner
 * shadow, LED glow, fresnel rim, specular spot, silkscreen text) and for
 * PanelBackground::paintInto. Each test paints into a recording context through record and checks
 * the recorded operations against expectations it rebuilds on its own. For the random textures, it
 * rebuilds them by replaying the same juce::Random sequence the painter must consume. Two
 * partial-repaint tests instead render into real images or clips, to show that skipping streaks
 * outside the clip changes neither the pixels nor the colour left on the context.
 */
#include "widgets/Detail.h"
#include "widgets/PanelBackground.h"

#include "support/RecordingGraphicsContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quendle::testing;
namespace detail = quilm::detail;
using quilm::Theme;

namespace
{
// Every recording covers this area. All test bounds lie inside it, so nothing is lost at its
// edges.
const juce::Rectangle<int> kArea { 0, 0, 800, 600 };

// Records the operations the callback issues against kArea, so each test only supplies the
// painting code.
Ops record (const std::function<void (juce::Graphics&)>& paint)
{
    return recordDrawing (kArea, paint);
}

// One streak as the texture must draw it: the centre line, stroked later at 0.6 wide, and its
// colour with alpha already applied.
struct Streak
{
    juce::Line<float> line;
    juce::Colour colour;
};

/** The streaks a seed must give, drawn from the generator in the documented order. */
std::vector<Streak> expectedStreaks (juce::Rectangle<float> b, bool vertical, unsigned seed, float intensity)
{
    // Widening the unsigned seed to int64 keeps its value, so a seed such as 0xdeadbeef stays
    // positive rather than wrapping negative.
    juce::Random random (static_cast<juce::int64> (seed));
    std::vector<Streak> streaks;
    // Truncated count across the grain. A horizontal texture counts 0.9 × height and a vertical
    // one 0.9 × width, so a height of 50 gives 45 streaks and 1.1 gives 0.99, hence none.
    const auto n = static_cast<int> (0.9f * (vertical ? b.getWidth() : b.getHeight()));
    for (int i = 0; i < n; ++i)
    {
        // Five draws per streak, always in this order. Reordering or skipping any draw shifts
        // every later streak, which is why a skipped streak must still consume its numbers.
        const auto first = random.nextFloat();
        const auto second = random.nextFloat();
        // Length lies in [8, 46) because nextFloat returns values in [0, 1).
        const auto len = random.nextFloat() * 38.0f + 8.0f;
        const auto shade = random.nextBool() ? juce::Colours::white : juce::Colours::black;
        // Alpha lies in [0.4, 1.0) before scaling by intensity. An intensity above 1, as in the
        // 2.0 case, relies on withAlpha's own handling.
        const auto alpha = (random.nextFloat() * 0.6f + 0.4f) * intensity;
        juce::Line<float> line;
        if (vertical)
        {
            // The first draw is always the coordinate across the grain (x here). The second places
            // the streak along the grain. The end is clamped to the bottom edge, so in a 9-high
            // box at y 7.25 a streak from 10 of length 20 stops at 16.25.
            const auto px = first * b.getWidth() + b.getX(), py = second * b.getHeight() + b.getY();
            line = { px, py, px, std::min (b.getBottom(), py + len) };
        }
        else
        {
            // Horizontal mirrors the vertical case. The first draw still goes across the grain,
            // now y, and the end is clamped to the right edge.
            const auto py = first * b.getHeight() + b.getY(), px = second * b.getWidth() + b.getX();
            line = { px, py, std::min (b.getRight(), px + len), py };
        }
        streaks.push_back ({ line, shade.withAlpha (alpha) });
    }
    return streaks;
}

// Checks the drawing count first, so the indexed loop below cannot run past either vector.
void expectStreaks (const Ops& drawn, const std::vector<Streak>& expected)
{
    ASSERT_EQ (drawn.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE ("streak " + std::to_string (i));
        // Each drawing must fill exactly the expected line stroked 0.6 wide, and its colour must
        // match exactly, alpha included.
        EXPECT_TRUE (fillsPath (drawn[i], linePath (expected[i].line, 0.6f)));
        EXPECT_EQ (drawn[i].colour, expected[i].colour);
    }
}

// A text form of the drawings, used to compare whole renderings for equality in a single
// assertion.
juce::String descriptionOf (const Ops& ops)
{
    return describe (drawingsOf (ops));
}
} // namespace

//==============================================================================
TEST (BrushedLinear, DrawsEachSeedsStreaksAcrossAndAlongTheGrainClampedToTheFarEdge)
{
    struct Case
    {
        juce::Rectangle<float> bounds;
        bool vertical;
        unsigned seed;
        float intensity;
    };
    // Streak counts per case: 0.9 × 40 = 36, 0.9 × 30 = 27, 0.9 × 9 = 8.1 giving 8, and 0.9 × 12 =
    // 10.8 giving 10.
    const Case cases[] {
        { { 10.0f, 20.0f, 300.0f, 40.0f }, false, 1u, 1.0f },
        { { 0.0f, 0.0f, 30.0f, 200.0f }, true, 0xdeadbeefu, 0.5f }, // a seed above the int range
        { { 5.5f, 7.25f, 12.0f, 9.0f }, false, 42u, 0.045f }, // narrower than a streak: all clamped
        { { 5.5f, 7.25f, 12.0f, 9.0f }, true, 42u, 2.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bounds.toString() + (c.vertical ? " vertical" : " horizontal"));
        const auto ops = record ([&] (juce::Graphics& g) { detail::brushedLinear (g, c.bounds, c.vertical, c.seed, c.intensity); });
        expectStreaks (drawingsOf (ops), expectedStreaks (c.bounds, c.vertical, c.seed, c.intensity));
        // With ends clamped, no drawing may reach more than 0.3, half the stroke width, outside
        // the bounds.
        EXPECT_EQ (within (drawingsOf (ops), c.bounds.expanded (0.3f)).size(), drawingsOf (ops).size());
    }
}

TEST (BrushedLinear, CountsNinetyPercentOfTheSideAcrossTheGrain)
{
    struct Case
    {
        float width, height;
        bool vertical;
        size_t streaks;
    };
    // 1.12 × 0.9 = 1.008 truncates to 1; a zero height gives zero streaks; 390 × 0.9 = 351. The
    // vertical cases count across the width instead of the height.
    const Case cases[] {
        { 100.0f, 1.1f, false, 0 },  // 0.99 streaks: nothing
        { 100.0f, 1.12f, false, 1 }, // 1.008
        { 100.0f, 50.0f, false, 45 },
        { 100.0f, 0.0f, false, 0 },
        { 1.1f, 100.0f, true, 0 },
        { 10.0f, 100.0f, true, 9 },
        { 390.0f, 10.0f, true, 351 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto ops = record ([&] (juce::Graphics& g)
                                 { detail::brushedLinear (g, { 0.0f, 0.0f, c.width, c.height }, c.vertical, 3u, 1.0f); });
        EXPECT_EQ (drawingsOf (ops).size(), c.streaks);
    }
}

TEST (BrushedLinear, SameSeedRepeatsAndAnotherSeedMovesTheStreaks)
{
    const juce::Rectangle<float> bounds { 0.0f, 0.0f, 200.0f, 60.0f };
    const auto paint = [&] (unsigned seed)
    { return record ([&] (juce::Graphics& g) { detail::brushedLinear (g, bounds, false, seed, 1.0f); }); };

    // Identical seeds must give identical descriptions, so the texture holds no hidden state
    // between calls.
    EXPECT_EQ (descriptionOf (paint (7u)), descriptionOf (paint (7u)));

    const auto a = drawingsOf (paint (7u)), b = drawingsOf (paint (8u));
    ASSERT_EQ (a.size(), b.size());
    int differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differing += a[i].userBounds() != b[i].userBounds() ? 1 : 0;
    // A 200 × 60 box gives 54 streaks. At most two may land on the same bounds by chance under
    // another seed.
    EXPECT_GT (differing, static_cast<int> (a.size()) - 3);
}

TEST (BrushedLinear, IntensityZeroDrawsEveryStreakFullyTransparent)
{
    const auto drawn = drawingsOf (record ([] (juce::Graphics& g)
                                           { detail::brushedLinear (g, { 0.0f, 0.0f, 80.0f, 40.0f }, false, 5u, 0.0f); }));
    // 0.9 × 40 = 36 streaks are still drawn, each with alpha 0, rather than being skipped.
    ASSERT_EQ (drawn.size(), 36u);
    for (const auto& op : drawn)
        EXPECT_EQ (op.colour.getAlpha(), 0);
}

//==============================================================================
TEST (BrushedLinear, UnderAPartialRepaintPaintsTheSamePixelsAsEveryStreakDrawnThere)
{
    struct Case
    {
        bool vertical;
        juce::AffineTransform transform;
    };
    // The cases cover identity, translation, up- and down-scaling, and a fractional offset, so any
    // culling by clip bounds must account for the current transform.
    const Case cases[] {
        { false, {} },
        { true, juce::AffineTransform::translation (7.0f, -3.0f) },
        { false, juce::AffineTransform::scale (2.0f) },
        { true, juce::AffineTransform::scale (1.5f).translated (0.5f, 0.25f) },
        { false, juce::AffineTransform::scale (0.5f) },
    };
    // Four disjoint clip rectangles, one of them a single pixel, form the repaint region.
    juce::RectangleList<int> region;
    region.add ({ 20, 30, 9, 60 });
    region.add ({ 150, 0, 40, 12 });
    region.add ({ 251, 110, 1, 1 });
    region.add ({ 90, 140, 100, 35 });
    const juce::Rectangle<float> bounds { 0.0f, 0.0f, 300.0f, 200.0f };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.vertical ? "vertical" : "horizontal");
        const auto paint = [&] (const std::function<void (juce::Graphics&)>& texture)
        {
            // A fresh cleared ARGB software image per paint, so the two renderings can differ only
            // through what was drawn.
            juce::Image image (juce::Image::ARGB, 480, 320, true, juce::SoftwareImageType());
            juce::Graphics g (image);
            g.reduceClipRegion (region);
            g.addTransform (c.transform);
            texture (g);
            return image;
        };

        // Renders the texture itself; everyStreak renders the naive reference that strokes every
        // expected streak without any culling.
        const auto ours = paint ([&] (juce::Graphics& g) { detail::brushedLinear (g, bounds, c.vertical, 11u, 1.0f); });
        const auto everyStreak = paint ([&] (juce::Graphics& g)
                                        {
                                            for (const auto& streak : expectedStreaks (bounds, c.vertical, 11u, 1.0f))
                                            {
                                                g.setColour (streak.colour);
                                                g.drawLine (streak.line, 0.6f);
                                            }
                                        });
        int painted = 0;
        for (int y = 0; y < ours.getHeight(); ++y)
            for (int x = 0; x < ours.getWidth(); ++x)
            {
                // Any pixel that differs means the texture skipped a streak touching the clip or
                // drew one differently. ASSERT ends the test at the first mismatch.
                ASSERT_EQ (ours.getPixelAt (x, y), everyStreak.getPixelAt (x, y)) << x << ", " << y;
                painted += ours.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
            }
        // Requires the clip to catch real streak pixels, so an empty match cannot pass.
        EXPECT_GT (painted, 30);
    }
}

TEST (BrushedLinear, UnderAPartialRepaintSkipsOnlyStreaksThatMissItAndLeavesTheLastStreaksColour)
{
    const juce::Rectangle<float> bounds { 0.0f, 0.0f, 300.0f, 200.0f };
    const juce::Rectangle<int> clip { 40, 50, 30, 20 };
    const auto expected = expectedStreaks (bounds, false, 11u, 1.0f);

    // The fillRect after the texture records which colour the context was left holding.
    const auto ops = record ([&] (juce::Graphics& g)
                             {
                                 g.reduceClipRegion (clip);
                                 detail::brushedLinear (g, bounds, false, 11u, 1.0f);
                                 g.fillRect (clip);
                             });
    auto drawn = drawingsOf (ops);
    ASSERT_FALSE (drawn.empty());
    // The final drawing is the test's own fillRect. It is set aside before the streaks are
    // matched.
    const auto after = drawn.back();
    drawn.pop_back();

    // Every streak drawn is the texture's, in order; every one that paints inside the clip is drawn.
    std::vector<bool> wasDrawn (expected.size(), false);
    // Two-pointer match: next only moves forward, so drawn streaks must appear in the texture's
    // order, and each one claims a distinct expected index.
    for (size_t i = 0, next = 0; i < drawn.size(); ++i, ++next)
    {
        while (next < expected.size() && ! fillsPath (drawn[i], linePath (expected[next].line, 0.6f)))
            ++next;
        ASSERT_LT (next, expected.size()) << "streak " << i << " is not one of the texture's, in order";
        EXPECT_EQ (drawn[i].colour, expected[next].colour);
        wasDrawn[next] = true;
    }
    // Every streak whose stroke bounds, widened by 0.5, touch the clip must have been drawn.
    // Skipping is allowed only for streaks that miss it.
    int reaching = 0;
    for (size_t k = 0; k < expected.size(); ++k)
        if (linePath (expected[k].line, 0.6f).getBounds().expanded (0.5f).intersects (clip.toFloat()))
        {
            ++reaching;
            EXPECT_TRUE (wasDrawn[k]) << "streak " << k << " reaches the clip";
        }
    // At least four streaks reach the clip, which keeps the check meaningful.
    EXPECT_GT (reaching, 3);
    // 0.9 × 200 = 180 streaks, and fewer than 45 may be drawn, so culling really happens.
    EXPECT_LT (drawn.size(), expected.size() / 4);

    // Even when the last streak misses the clip and is skipped, its colour must still be the one
    // left on the context.
    EXPECT_EQ (after.colour, expected.back().colour);
}

// Arcs replay five draws each: radius in [inner, outer), start angle in [0, 2π), sweep in [0.3,
// 1.6) and alpha in [0.02, 0.07) × intensity. Each arc is stroked 0.7 wide.
TEST (BrushedRadial, DrawsEachSeedsArcsAsStrokedPathsAroundTheCentre)
{
    const juce::Point<float> centre { 40.0f, 30.0f };
    const float inner = 2.0f, outer = 20.0f, intensity = 0.8f;
    const unsigned seed = 1234u;

    const auto drawn = drawingsOf (record ([&] (juce::Graphics& g)
                                           { detail::brushedRadial (g, centre, inner, outer, seed, intensity); }));

    juce::Random random (static_cast<juce::int64> (seed));
    // An outer radius of 20 gives 3 × 20 = 60 arcs.
    ASSERT_EQ (drawn.size(), 60u);
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        SCOPED_TRACE ("arc " + std::to_string (i));
        const auto r = random.nextFloat() * (outer - inner) + inner;
        const auto start = random.nextFloat() * 6.2831855f;
        const auto sweep = random.nextFloat() * 1.3f + 0.3f;
        const auto shade = random.nextBool() ? juce::Colours::white : juce::Colours::black;
        const auto alpha = (random.nextFloat() * 0.05f + 0.02f) * intensity;

        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, r, r, 0.0f, start, start + sweep, true);
        EXPECT_TRUE (fillsPath (drawn[i], strokedPath (arc, juce::PathStrokeType (0.7f))));
        EXPECT_EQ (drawn[i].colour, shade.withAlpha (alpha));
    }
}

TEST (BrushedRadial, DrawsAtLeastFortyArcsThenThreePerPixelOfRadius)
{
    struct Case
    {
        float outerRadius;
        size_t arcs;
    };
    // The counts match max(40, truncated 3 × outer radius): 13.6 gives 40.8, so 40; 13.67 gives
    // 41.01, so 41; 100 gives 300.
    const Case cases[] { { 0.5f, 40 }, { 5.0f, 40 }, { 13.6f, 40 }, { 13.67f, 41 }, { 30.0f, 90 }, { 100.0f, 300 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.outerRadius);
        const auto ops = record ([&] (juce::Graphics& g)
                                 { detail::brushedRadial (g, { 200.0f, 200.0f }, 0.1f * c.outerRadius, c.outerRadius, 9u, 1.0f); });
        EXPECT_EQ (drawingsOf (ops).size(), c.arcs);
    }
}

TEST (BrushedRadial, SameSeedRepeatsAnotherSeedDiffersAndIntensityZeroIsTransparent)
{
    const auto paint = [] (unsigned seed, float intensity)
    {
        return record ([&] (juce::Graphics& g) { detail::brushedRadial (g, { 50.0f, 50.0f }, 3.0f, 30.0f, seed, intensity); });
    };

    EXPECT_EQ (descriptionOf (paint (11u, 1.0f)), descriptionOf (paint (11u, 1.0f)));
    EXPECT_NE (descriptionOf (paint (11u, 1.0f)), descriptionOf (paint (12u, 1.0f)));

    const auto clear = drawingsOf (paint (11u, 0.0f));
    // 3 × 30 = 90 arcs, all drawn but fully transparent.
    ASSERT_EQ (clear.size(), 90u);
    for (const auto& op : clear)
        EXPECT_EQ (op.colour.getAlpha(), 0);
}

//==============================================================================
TEST (InnerShadow, ClipsToTheRoundedRectangleAndDrawsThreeFallingRingsAndABottomLine)
{
    struct Case
    {
        juce::Rectangle<float> bounds;
        float corner, strength;
    };
    // Ring 2 is 1.6 narrower and shorter and ring 3 is 3.2, both floored at zero. A width of 2
    // therefore gives ring 3 zero width, and a height of 1.2 empties rings 2 and 3.
    const Case cases[] {
        { { 10.0f, 10.0f, 40.0f, 120.0f }, 3.0f, 1.0f },
        { { 10.0f, 10.0f, 2.0f, 30.0f }, 1.0f, 0.5f }, // ring 3 has zero width
        { { 10.0f, 10.0f, 30.0f, 1.2f }, 0.5f, 2.0f }, // ring 2 and 3 have zero height
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bounds.toString());
        const auto ops = record ([&] (juce::Graphics& g)
                                 {
                                     g.setColour (juce::Colours::red);
                                     detail::innerShadow (g, c.bounds, c.corner, c.strength);
                                     // A drawing after the shadow, used to check the colour and
                                     // clip state the helper leaves behind.
                                     g.fillRect (0, 0, 1, 1);
                                 });

        const auto clips = ofKind (ops, OpKind::clipToPath);
        ASSERT_EQ (clips.size(), 1u);
        EXPECT_TRUE (samePath (clips[0].userPath(), roundedRectPath (c.bounds, c.corner)));

        const auto x = c.bounds.getX(), y = c.bounds.getY(), w = c.bounds.getWidth(), h = c.bounds.getHeight();
        // Rings are inset 0.8 at the sides but 1.2 and 2.4 at the top against 0.4 and 0.8 at the
        // bottom, so they sit lower as they go in. Stroke widths shrink 1.6, 1.2, 0.8 while black
        // alpha falls 0.28, 0.13, 0.06.
        const auto ring2 = juce::Rectangle<float> (x + 0.8f, y + 1.2f, std::max (0.0f, w - 1.6f), std::max (0.0f, h - 1.6f));
        const auto ring3 = juce::Rectangle<float> (x + 1.6f, y + 2.4f, std::max (0.0f, w - 3.2f), std::max (0.0f, h - 3.2f));

        const auto drawn = drawingsOf (ops);
        ASSERT_EQ (drawn.size(), 5u) << describe (ops);
        EXPECT_TRUE (fillsPath (drawn[0], roundedRectOutline (c.bounds, c.corner, 1.6f)));
        EXPECT_EQ (drawn[0].colour, juce::Colours::black.withAlpha (0.28f * c.strength));
        EXPECT_TRUE (fillsPath (drawn[1], roundedRectOutline (ring2, c.corner, 1.2f)));
        EXPECT_EQ (drawn[1].colour, juce::Colours::black.withAlpha (0.13f * c.strength));
        EXPECT_TRUE (fillsPath (drawn[2], roundedRectOutline (ring3, c.corner, 0.8f)));
        EXPECT_EQ (drawn[2].colour, juce::Colours::black.withAlpha (0.06f * c.strength));
        EXPECT_TRUE (fillsPath (drawn[3], linePath ({ x + c.corner, y + h - 0.5f, x + w - c.corner, y + h - 0.5f }, 1.0f)));
        EXPECT_EQ (drawn[3].colour, juce::Colours::white.withAlpha (0.06f * c.strength));

        // The caller's colour and clip come back afterwards.
        EXPECT_EQ (drawn[4].colour, juce::Colours::red);
        // The final fill runs at state depth 0, outside the helper's rounded-rectangle clip.
        EXPECT_EQ (drawn[4].depth, 0);
    }
}

//==============================================================================
TEST (LedGlow, DrawsFourDiscsLargestFirstThenAnOffsetHighlight)
{
    const juce::Point<float> centre { 30.0f, 40.0f };
    const float radius = 4.0f, intensity = 0.5f;
    const juce::Colour lamp { 0xffe85848 };

    const auto drawn = drawingsOf (record ([&] (juce::Graphics& g) { detail::ledGlow (g, centre, radius, lamp, intensity); }));

    struct Disc
    {
        float diameter;
        juce::Point<float> centre;
        juce::Colour colour;
    };
    // For radius 4 the disc diameters are 8r, 5.6r, 3.6r and 2r. The highlight is 0.7r across,
    // with its centre moved 0.15r up and left.
    const Disc expected[] {
        { 32.0f, centre, lamp.withAlpha (0.04f * intensity) },
        { 22.4f, centre, lamp.withAlpha (0.09f * intensity) },
        { 14.4f, centre, lamp.withAlpha (0.2f * intensity) },
        { 8.0f, centre, lamp.withAlpha (0.5f * intensity) },
        { 2.8f, { 29.4f, 39.4f }, juce::Colours::white.withAlpha (0.55f * intensity) },
    };

    ASSERT_EQ (drawn.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE ("disc " + std::to_string (i));
        const auto& e = expected[i];
        EXPECT_TRUE (fillsPath (drawn[i], ellipsePath (juce::Rectangle<float> (e.diameter, e.diameter).withCentre (e.centre))));
        EXPECT_EQ (drawn[i].colour, e.colour);
    }
}

//==============================================================================
TEST (FresnelRim, StrokesOneRoundEndedArcUpTheLeftSide)
{
    const juce::Rectangle<float> body { 10.0f, 20.0f, 40.0f, 30.0f };
    const auto drawn = drawingsOf (record ([&] (juce::Graphics& g) { detail::fresnelRim (g, body, 0.8f); }));

    juce::Path arc;
    // The arc is centred on the body with radii half the width and height less 0.5. It sweeps
    // clockwise from -2.6 to -0.35 radians, measured from twelve o'clock, so it covers the left
    // side up to near the top.
    arc.addCentredArc (30.0f, 35.0f, 19.5f, 14.5f, 0.0f, -2.6f, -0.35f, true);
    const juce::PathStrokeType stroke (1.1f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    ASSERT_EQ (drawn.size(), 1u);
    EXPECT_TRUE (fillsPath (drawn[0], strokedPath (arc, stroke)));
    EXPECT_EQ (drawn[0].colour, juce::Colours::white.withAlpha (0.35f * 0.8f));
    // Left side and top only.
    EXPECT_LT (drawn[0].userBounds().getRight(), 30.0f);
    EXPECT_LT (drawn[0].userBounds().getBottom(), 50.0f);
}

//==============================================================================
TEST (SpecularSpot, FillsTheSpotWithAFadingGradientRotatedAboutTheBodyInsideItsEllipse)
{
    const juce::Rectangle<float> body { 0.0f, 0.0f, 60.0f, 60.0f }, spot { 10.0f, 5.0f, 30.0f, 20.0f };
    const float angle = -0.5f, strength = 1.5f;

    const auto ops = record ([&] (juce::Graphics& g) { detail::specularSpot (g, body, spot, angle, strength); });

    const auto clips = ofKind (ops, OpKind::clipToPath);
    ASSERT_EQ (clips.size(), 1u);
    // The clip is the body's ellipse. The spot's ellipse is then filled inside it.
    EXPECT_TRUE (samePath (clips[0].userPath(), ellipsePath (body)));

    const auto drawn = drawingsOf (ops);
    ASSERT_EQ (drawn.size(), 1u);
    const auto& fill = drawn[0];
    EXPECT_TRUE (fillsPath (fill, ellipsePath (spot)));
    // The fill is rotated about the body centre (30, 30), not the spot's centre.
    EXPECT_EQ (fill.transform, juce::AffineTransform::rotation (angle, 30.0f, 30.0f));

    ASSERT_TRUE (fill.hasGradient());
    const auto& gradient = *fill.fill.gradient;
    EXPECT_FALSE (gradient.isRadial);
    // A vertical gradient from the spot's top centre (25, 5) down to its bottom centre (25, 25),
    // fading from white at 0.28 × strength to transparent.
    EXPECT_EQ (gradient.point1, juce::Point<float> (25.0f, 5.0f));
    EXPECT_EQ (gradient.point2, juce::Point<float> (25.0f, 25.0f));
    ASSERT_EQ (gradient.getNumColours(), 2);
    EXPECT_EQ (gradient.getColour (0), juce::Colours::white.withAlpha (0.28f * strength));
    EXPECT_EQ (gradient.getColour (1), juce::Colours::transparentWhite);

    // The helper ends by restoring the state it saved before clipping, recorded at depth 1.
    EXPECT_EQ (ops.back().kind, OpKind::restoreState);
    EXPECT_EQ (ops.back().depth, 1);
}

//==============================================================================
TEST (Silkscreen, DrawsAnEmbossedCopyOnePixelDownThenTheFaceInTheThemeText)
{
    struct Case
    {
        bool lightBackground;
        juce::Colour emboss;
    };
    // A light background gets a white emboss at 0.35 alpha and a dark one a black emboss at 0.5.
    const Case cases[] { { true, juce::Colours::white.withAlpha (0.35f) }, { false, juce::Colours::black.withAlpha (0.5f) } };
    const auto theme = Theme::midnight();
    const juce::Rectangle<float> bounds { 10.0f, 10.0f, 80.0f, 14.0f };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lightBackground ? "light" : "dark");
        const auto ops = record ([&] (juce::Graphics& g)
                                 { detail::silkscreen (g, "IN TRIM", bounds, theme, 9.0f, c.lightBackground, juce::Justification::centred); });

        const auto runs = textRuns (ops);
        ASSERT_EQ (runs.size(), 2u) << describe (ops);
        for (const auto& run : runs)
        {
            EXPECT_EQ (run.text, "IN TRIM");
            EXPECT_FLOAT_EQ (run.font.getHeight(), 9.0f);
            EXPECT_TRUE (run.font.isBold());
            // Both runs are bold, 9 high and centred within 0.6 of the bounds' centre.
            EXPECT_NEAR (run.bounds.getCentreX(), bounds.getCentreX(), 0.6f);
        }
        EXPECT_EQ (runs[0].colour, c.emboss);
        EXPECT_EQ (runs[1].colour, theme.text);
        // The emboss is drawn first and its baseline sits exactly one unit below the face, with
        // the same x.
        EXPECT_FLOAT_EQ (runs[0].origin.y - runs[1].origin.y, 1.0f);
        EXPECT_FLOAT_EQ (runs[0].origin.x, runs[1].origin.x);
    }
}

TEST (Silkscreen, EndsTextTooLongForItsBoundsWithAnEllipsis)
{
    const auto ops = record ([] (juce::Graphics& g)
                             {
                                 detail::silkscreen (g, "A CAPTION FAR TOO LONG", { 0.0f, 0.0f, 40.0f, 12.0f }, Theme::midnight(),
                                                     9.0f, false, juce::Justification::centredLeft);
                             });
    const auto runs = textRuns (ops);
    ASSERT_EQ (runs.size(), 2u);
    EXPECT_TRUE (runs[1].text.endsWith ("...")) << runs[1].text;
    // The face run is cut with an ellipsis and may end at most 0.5 past the 40-wide bounds.
    EXPECT_LE (runs[1].bounds.getRight(), 40.5f);
}

//==============================================================================
TEST (PanelBackground, FillsTheGradientThenTheTextureThenEachSeam)
{
    struct Case
    {
        const char* name;
        Theme theme;
        std::vector<float> seams;
    };
    const Case cases[] {
        { "midnight with seams", Theme::midnight(), { 30.0f, 200.0f } },
        { "midnight without seams", Theme::midnight(), {} },
        { "cream with a seam outside the bounds", Theme::flatCream(), { 500.0f } },
    };
    const juce::Rectangle<float> bounds { 20.0f, 10.0f, 300.0f, 250.0f };
    const unsigned seed = 77u;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto drawn = drawingsOf (record ([&] (juce::Graphics& g)
                                               { quilm::PanelBackground::paintInto (g, bounds, c.theme, seed, c.seams); }));

        const size_t streaks = 225; // 0.9 x 250
        // One gradient fill, then the streak texture, then two lines per seam. A seam outside the
        // bounds, such as 500, still adds its two lines.
        ASSERT_EQ (drawn.size(), 1 + streaks + 2 * c.seams.size());

        const auto& base = drawn[0];
        EXPECT_EQ (base.kind, OpKind::fillRect);
        EXPECT_EQ (base.rect, bounds);
        ASSERT_TRUE (base.hasGradient());
        // A vertical gradient from the bounds' top (y 10) to its bottom (y 260), running from the
        // theme's background to backgroundBottom.
        EXPECT_EQ (base.fill.gradient->point1, juce::Point<float> (0.0f, 10.0f));
        EXPECT_EQ (base.fill.gradient->point2, juce::Point<float> (0.0f, 260.0f));
        EXPECT_EQ (base.fill.gradient->getColour (0), c.theme.background);
        EXPECT_EQ (base.fill.gradient->getColour (1), c.theme.backgroundBottom);

        const Ops texture (drawn.begin() + 1, drawn.begin() + 1 + streaks);
        // The texture is horizontal, uses the same seed, and takes the theme's panelTexture as its
        // intensity.
        expectStreaks (texture, expectedStreaks (bounds, false, seed, c.theme.panelTexture));

        for (size_t i = 0; i < c.seams.size(); ++i)
        {
            const auto s = c.seams[i];
            const auto& dark = drawn[1 + streaks + 2 * i];
            const auto& light = drawn[2 + streaks + 2 * i];
            // Each seam is a dark 1-wide line at s and a faint light line at s + 1, both spanning
            // the full bounds width, 20 to 320.
            EXPECT_TRUE (fillsPath (dark, linePath ({ 20.0f, s, 320.0f, s }, 1.0f)));
            EXPECT_EQ (dark.colour, juce::Colours::black.withAlpha (0.35f));
            EXPECT_TRUE (fillsPath (light, linePath ({ 20.0f, s + 1.0f, 320.0f, s + 1.0f }, 1.0f)));
            EXPECT_EQ (light.colour, juce::Colours::white.withAlpha (0.06f));
        }
    }
}

TEST (PanelBackground, FlatCreamShowsNoStreaks)
{
    const auto drawn = drawingsOf (record ([] (juce::Graphics& g)
                                           { quilm::PanelBackground::paintInto (g, { 0.0f, 0.0f, 620.0f, 390.0f }, Theme::flatCream(), 1u, {}); }));
    // 0.9 × 390 = 351 streaks are still drawn after the base fill, each with zero alpha.
    ASSERT_EQ (drawn.size(), 1u + 351u);
    for (size_t i = 1; i < drawn.size(); ++i)
        EXPECT_EQ (drawn[i].colour.getAlpha(), 0);
}

TEST (PanelBackground, AnotherSeedChangesOnlyTheTexture)
{
    const juce::Rectangle<float> bounds { 0.0f, 0.0f, 200.0f, 100.0f };
    const std::vector<float> seams { 40.0f };
    const auto paint = [&] (unsigned seed)
    {
        return drawingsOf (record ([&] (juce::Graphics& g)
                                   { quilm::PanelBackground::paintInto (g, bounds, Theme::midnight(), seed, seams); }));
    };

    const auto a = paint (1u), b = paint (2u), again = paint (1u);
    EXPECT_EQ (describe (a), describe (again));
    ASSERT_EQ (a.size(), b.size());
    // Only the texture depends on the seed: the base fill and the two seam lines match across
    // seeds, while the streaks between them differ.
    EXPECT_EQ (describe (a.front()), describe (b.front()));
    EXPECT_EQ (describe ({ a.end() - 2, a.end() }), describe ({ b.end() - 2, b.end() }));
    EXPECT_NE (describe ({ a.begin() + 1, a.end() - 2 }), describe ({ b.begin() + 1, b.end() - 2 }));
}
