/*
 * Pins down how quilm draws and drives its knob. Each test records what renderKnob,
 * renderKnobValueArc or Knob::paint draws into a recording context, then compares each operation's
 * path, colour, gradient and transform with shapes rebuilt here from the same knobGeometry
 * helpers. The early tests cover the pure layout maths: squaring the bounds, radii, angles, ridge
 * counts, clamping and knobPosition. Later tests cover the value arc, each style's drawing order,
 * the colour overrides, the seeded texture and bad input. The Knob tests check that its members
 * reach the renderer unchanged and that synthetic press, drag and release events move both its
 * value and its repainted pointer.
 */
#include "widgets/Detail.h"
#include "widgets/Knob.h"
#include "widgets/KnobRenderer.h"
#include "widgets/Theme.h"

#include "support/MouseEvents.h"
#include "support/RecordingGraphicsContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

using quendle::testing::drawingsOf;
using quendle::testing::ellipseOutline;
using quendle::testing::ellipsePath;
using quendle::testing::fillsPath;
using quendle::testing::linePath;
using quendle::testing::OpKind;
using quendle::testing::Ops;
using quendle::testing::recordDrawing;
using quendle::testing::RecordedOp;
using quendle::testing::recordPaint;
using quendle::testing::roundedRectPath;
using quendle::testing::strokedPath;
using quilm::Knob;
using quilm::KnobStyle;
using quilm::Theme;
namespace geometry = quilm::knobGeometry;

namespace
{
const juce::Colour kBlack = juce::Colours::black;
const juce::Colour kWhite = juce::Colours::white;
// The five looks that every per-style loop below walks through.
constexpr KnobStyle kAllStyles[] = { KnobStyle::BrushedMetal, KnobStyle::DarkCap, KnobStyle::KnurledBlack,
                                     KnobStyle::FlatDark, KnobStyle::Console };

/** What renderKnob is asked to draw; the defaults are a plain unipolar knob. */
struct KnobCall
{
    // A 60 px square, so expected shapes below use s = 60; with the arc shown the body radius is
    // then 24.9, without it 28.2.
    juce::Rectangle<float> bounds { 0.0f, 0.0f, 60.0f, 60.0f };
    float proportion = 0.5f;
    KnobStyle style = KnobStyle::BrushedMetal;
    Theme theme = Theme::midnight();
    // Seeds the brushed texture; the same seed must give the same drawing.
    unsigned int seed = 1;
    bool showValueArc = true;
    // Empty means no override; record passes a null pointer for it.
    std::optional<juce::Colour> capColour;
    std::optional<juce::Colour> pointerColour;
    // Zero is the start of the travel, so the default knob is unipolar.
    float origin = 0.0f;
};

// Records renderKnob into a 200 by 200 context, roomy enough for the 60 px knob and its shadows. A
// set optional colour is passed as a pointer into call, which lives through the whole recording.
Ops record (const KnobCall& call)
{
    return recordDrawing ({ 0, 0, 200, 200 }, [&] (juce::Graphics& g) {
        quilm::renderKnob (g, call.bounds, call.proportion, call.style, call.theme, call.seed, call.showValueArc,
                           call.capColour ? &*call.capColour : nullptr,
                           call.pointerColour ? &*call.pointerColour : nullptr, call.origin);
    });
}

// Records only the value-arc routine, so its drawings can be compared with the start of a full
// knob.
Ops recordArc (juce::Rectangle<float> bounds, float proportion, const Theme& theme, float origin, bool flat)
{
    return recordDrawing ({ 0, 0, 200, 200 }, [&] (juce::Graphics& g) {
        quilm::renderKnobValueArc (g, bounds, proportion, theme, origin, flat);
    });
}

/** The rotation of the pointer frame an operation was drawn in. */
float rotationOf (const RecordedOp& op)
{
    // A rotation by a stores cos a in mat00 and sin a in mat10, so atan2 gives a back in (-pi,
    // pi]; a uniform scale cancels in the ratio. A pointer turned to proportion 1 reads about
    // 2.356.
    return std::atan2 (op.transform.mat10, op.transform.mat00);
}

// Angles are radians clockwise from twelve o'clock, as addCentredArc measures them; true starts a
// fresh sub-path so the arc stands alone.
juce::Path centredArc (float cx, float cy, float radius, float from, float to)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    return arc;
}

juce::PathStrokeType roundStroke (float width)
{
    // Curved joints and rounded caps, as the arc strokes are expected to have; width is in pixels.
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

juce::Rectangle<float> discAbout (juce::Point<float> centre, float radius)
{
    // A square of side 2r centred on the point, so an ellipse built from it is a circle.
    return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
}

::testing::AssertionResult hasGradient (const RecordedOp& op, juce::Colour from, juce::Point<float> fromPoint,
                                        juce::Colour to, juce::Point<float> toPoint, bool radial)
{
    // Only the kind, the two end stops, the radial flag and both control points (within 0.001 px)
    // are checked; tests that care about a middle stop read the gradient themselves.
    if (! op.fill.isGradient())
        return ::testing::AssertionFailure() << "not a gradient fill";
    const auto& gradient = *op.fill.gradient;
    // Index of the final stop, whatever number of stops the gradient has.
    const auto last = gradient.getNumColours() - 1;
    if (gradient.isRadial != radial)
        return ::testing::AssertionFailure() << "radial is " << gradient.isRadial;
    if (gradient.getColour (0) != from || gradient.getColour (last) != to)
        return ::testing::AssertionFailure() << "colours " << gradient.getColour (0).toString() << " to "
                                             << gradient.getColour (last).toString();
    if (gradient.point1.getDistanceFrom (fromPoint) > 1.0e-3f || gradient.point2.getDistanceFrom (toPoint) > 1.0e-3f)
        return ::testing::AssertionFailure() << "points " << gradient.point1.toString() << " to "
                                             << gradient.point2.toString();
    return ::testing::AssertionSuccess();
}

/** Same drawings in the same order, whatever saved states are open around them. */
bool sameDrawing (const Ops& a, const Ops& b)
{
    // Different counts fail before the loop, so b is never indexed past its end.
    if (a.size() != b.size())
        return false;
    // Pairs are compared by describe()'s text with surrounding whitespace trimmed, in order, so a
    // swap of two drawings also fails.
    for (size_t i = 0; i < a.size(); ++i)
        if (describe (a[i]).trim() != describe (b[i]).trim())
            return false;
    return true;
}

bool allGeometryFinite (const Ops& ops)
{
    for (const auto& op : ops)
    {
        // Bounds after the op's own transform; any NaN or infinite coordinate fails the whole
        // recording.
        const auto bounds = op.deviceBounds();
        if (! (std::isfinite (bounds.getX()) && std::isfinite (bounds.getY()) && std::isfinite (bounds.getWidth())
               && std::isfinite (bounds.getHeight())))
            return false;
    }
    return true;
}

/** The drawings a routine of quilm::detail makes on its own, to find them inside a knob. */
Ops detailDrawings (const std::function<void (juce::Graphics&)>& draw)
{
    // Recorded alone in a fresh context with no transform, so the text matches only when the knob
    // draws these helpers at the same absolute coordinates.
    return drawingsOf (recordDrawing ({ 0, 0, 200, 200 }, draw));
}

bool containsRun (const Ops& ops, size_t at, const Ops& run)
{
    // The length check comes first so the slice never runs past ops; an empty run matches anywhere
    // inside.
    return at + run.size() <= ops.size()
           && sameDrawing (Ops (ops.begin() + (long) at, ops.begin() + (long) (at + run.size())), run);
}

/** A square knob of the given side on a plain range, at a value. */
void placeKnob (Knob& knob, int side, double start, double end, double value)
{
    // Bounds, then range, then value: setting the value last keeps it from being clamped against
    // the slider's earlier range.
    knob.setBounds (0, 0, side, side);
    knob.setRange (start, end);
    knob.setValue (value);
}

/** The drawings of the three arc strokes (track, glow, value) that come first on a knob at p != origin. */
constexpr size_t kArcDrawings = 3;
} // namespace

//==============================================================================
TEST (KnobGeometry, SquareIsTheLargestOneCentredInTheBounds)
{
    struct Case
    {
        juce::Rectangle<float> bounds;
        juce::Rectangle<float> square;
    };
    // A 60 by 80 box is 20 taller than wide, so the square drops by 10. At 30 by 31 the spare
    // pixel splits into 0.5, so the square is not snapped to whole pixels.
    const Case cases[] = {
        { { 0, 0, 60, 80 }, { 0, 10, 60, 60 } },
        { { 0, 0, 80, 60 }, { 10, 0, 60, 60 } },
        { { 5, 7, 34, 34 }, { 5, 7, 34, 34 } },
        { { 100, 20, 30, 31 }, { 100, 20.5f, 30, 30 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (geometry::square (c.bounds), c.square) << c.bounds.toString();
}

TEST (KnobGeometry, ValueArcTakesARingOfTheBody)
{
    // 24.9 is 0.415 of the side with the arc and 28.2 is 0.47 without it. The arc radius equals
    // the arc-less body radius, so the arc runs where the body's edge would otherwise be. At side
    // 34, 0.415 gives 14.11.
    EXPECT_NEAR (geometry::bodyRadius (60.0f, true), 24.9f, 1.0e-4f);
    EXPECT_NEAR (geometry::bodyRadius (60.0f, false), 28.2f, 1.0e-4f);
    EXPECT_NEAR (geometry::arcRadius (60.0f), 28.2f, 1.0e-4f);
    EXPECT_NEAR (geometry::bodyRadius (34.0f, true), 14.11f, 1.0e-4f);
}

TEST (KnobGeometry, PointerSweepsThreeQuartersOfATurnThroughTheTop)
{
    struct Case
    {
        float proportion;
        float degrees;
    };
    // The angle is -135 + 270 p degrees: p = 0.25 gives -67.5, and 0.5 points straight up.
    const Case cases[] = { { 0.0f, -135.0f }, { 0.25f, -67.5f }, { 0.5f, 0.0f }, { 0.75f, 67.5f }, { 1.0f, 135.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (juce::radiansToDegrees (geometry::pointerAngle (c.proportion)), c.degrees, 1.0e-3f) << c.proportion;
}

TEST (KnobGeometry, RidgesNeverFallBelowTwenty)
{
    struct Case
    {
        float radius;
        int ridges;
    };
    // Up to radius 22.3 the floor of 20 holds. Above it the count grows by about 0.9 per unit of
    // radius: 40 gives 36 and 100 gives 90. 24 gives 21, not 22, so fractions are dropped.
    const Case cases[] = { { 5.0f, 20 }, { 20.0f, 20 }, { 22.3f, 20 }, { 24.0f, 21 }, { 40.0f, 36 }, { 100.0f, 90 } };
    for (const auto& c : cases)
        EXPECT_EQ (geometry::ridgeCount (c.radius), c.ridges) << c.radius;
}

TEST (KnobGeometry, DrawnProportionIsClampedAndNanDrawsAsZero)
{
    struct Case
    {
        float in;
        float out;
    };
    const auto inf = std::numeric_limits<float>::infinity();
    // The infinities clamp to their own ends. NaN lies on neither side and is expected to draw as
    // 0.
    const Case cases[] = { { 0.3f, 0.3f },  { -0.5f, 0.0f }, { 1.7f, 1.0f },
                           { inf, 1.0f },   { -inf, 0.0f },  { std::numeric_limits<float>::quiet_NaN(), 0.0f } };
    for (const auto& c : cases)
        EXPECT_EQ (geometry::drawableProportion (c.in), c.out) << c.in;
}

//==============================================================================
TEST (KnobPosition, ValueAndOriginFollowTheRangeLinearly)
{
    struct Case
    {
        double start, end, value;
        bool bipolar;
        float proportion, origin;
    };
    // proportion = (value - start) / (end - start): on -24..12 at 0 that is 24 / 36 = 2/3, and on
    // 20..250 at 135 it is 115 / 230 = 0.5. The origin is where 0 falls when the knob is bipolar,
    // and 0 otherwise.
    const Case cases[] = {
        { 0, 10, 0, false, 0.0f, 0.0f },
        { 0, 10, 2.5, false, 0.25f, 0.0f },
        { -12, 12, 0, true, 0.5f, 0.5f },
        { -12, 12, 6, true, 0.75f, 0.5f },
        { -12, 12, 6, false, 0.75f, 0.0f },
        { -24, 12, 0, true, 2.0f / 3.0f, 2.0f / 3.0f },
        { 20, 250, 135, false, 0.5f, 0.0f },
        { 20, 250, 135, true, 0.5f, 0.0f },   // 0 lies below the range: the origin clamps to its start
        { -30, -10, -20, true, 0.5f, 1.0f },  // and above it: to its end
    };
    for (const auto& c : cases)
    {
        const auto position = quilm::knobPosition ({ c.start, c.end }, c.value, c.bipolar);
        EXPECT_NEAR (position.proportion, c.proportion, 1.0e-6f) << c.start << ".." << c.end << " at " << c.value;
        EXPECT_NEAR (position.origin, c.origin, 1.0e-6f) << c.start << ".." << c.end << " at " << c.value;
    }
}

TEST (KnobPosition, EmptyOrReversedRangeGivesTheStartWhateverTheValue)
{
    // Zero-width ranges, where the proportion formula would divide by zero, are expected to give 0
    // for both values.
    const juce::Range<double> ranges[] = { { 5.0, 5.0 }, { 0.0, 0.0 } };
    for (const auto& range : ranges)
    {
        const auto position = quilm::knobPosition (range, 123.0, true);
        EXPECT_EQ (position.proportion, 0.0f);
        EXPECT_EQ (position.origin, 0.0f);
    }
    // juce::Range keeps end >= start, so a reversed range arrives as an empty one.
    const auto reversed = quilm::knobPosition (juce::Range<double>::between (10.0, 2.0).withEnd (1.0), 5.0, true);
    EXPECT_EQ (reversed.proportion, 0.0f);
    EXPECT_EQ (reversed.origin, 0.0f);
}

//==============================================================================
TEST (KnobValueArc, TrackValueArcOrOriginDotDependOnWhereTheValueSits)
{
    struct Case
    {
        const char* name;
        float proportion, origin;
        bool flat;
        bool expectArc;
        bool expectDot;
    };
    // Expected drawings are one track, plus two arc strokes when the value is off its origin, plus
    // one dot when it sits on it. At 0.003 from an origin of 0 the knob expects neither arc nor
    // dot.
    const Case cases[] = {
        { "at the range start", 0.0f, 0.0f, false, false, false },
        { "a hair from the start", 0.003f, 0.0f, false, false, false },
        { "unipolar at mid", 0.5f, 0.0f, false, true, false },
        { "unipolar at mid, flat", 0.5f, 0.0f, true, true, false },
        { "bipolar at its origin", 0.5f, 0.5f, false, false, true },
        { "bipolar at its origin, flat", 0.5f, 0.5f, true, false, true },
        { "bipolar above its origin", 0.75f, 0.5f, true, true, false },
        { "bipolar below its origin", 0.25f, 0.5f, false, true, false },
        { "bipolar on -24..12 at 0", 2.0f / 3.0f, 2.0f / 3.0f, true, false, true },
    };

    // The 60 by 80 box at x = 10 squares to 10..70 by 10..70, so the centre is (40, 40) and the
    // arc radius is 0.47 * 60 = 28.2.
    const juce::Rectangle<float> bounds { 10.0f, 0.0f, 60.0f, 80.0f };
    const auto theme = Theme::flatCream();
    const float s = 60.0f, cx = 40.0f, cy = 40.0f, ra = 28.2f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto ops = drawingsOf (recordArc (bounds, c.proportion, theme, c.origin, c.flat));
        ASSERT_EQ (ops.size(), 1u + (c.expectArc ? 2u : 0u) + (c.expectDot ? 1u : 0u));

        // The track always spans the whole travel, plus and minus 135 degrees, whatever the value.
        const auto track = centredArc (cx, cy, ra, -2.3561945f, 2.3561945f);
        // Flat tracks are thinner: 0.022 * 60 = 1.32 px against 1.8 px.
        EXPECT_TRUE (fillsPath (ops[0], strokedPath (track, roundStroke ((c.flat ? 0.022f : 0.03f) * s))));
        EXPECT_EQ (ops[0].colour, c.flat ? theme.faceShadow.withAlpha (0.52f) : kBlack.withAlpha (0.35f));

        if (c.expectArc)
        {
            const auto ap = geometry::pointerAngle (c.proportion);
            const auto ao = geometry::pointerAngle (c.origin);
            // The value arc runs from the smaller angle to the larger. Below the origin, 0.25
            // against 0.5, it spans -67.5 degrees to 0.
            const auto value = centredArc (cx, cy, ra, std::min (ap, ao), std::max (ap, ao));
            // Two strokes along the same arc: first a wide translucent glow, then a narrow line in
            // the full accent.
            EXPECT_TRUE (fillsPath (ops[1], strokedPath (value, roundStroke ((c.flat ? 0.036f : 0.052f) * s))));
            EXPECT_EQ (ops[1].colour, theme.accent.withAlpha (c.flat ? 0.12f : 0.28f));
            EXPECT_TRUE (fillsPath (ops[2], strokedPath (value, roundStroke ((c.flat ? 0.02f : 0.024f) * s))));
            EXPECT_EQ (ops[2].colour, theme.accent);
        }
        if (c.expectDot)
        {
            const auto ao = geometry::pointerAngle (c.origin);
            // The dot sits on the arc's circle at the origin's angle; origin 0.5 puts it at (40,
            // 11.8), with radius 0.025 * 60 = 1.5.
            const juce::Point<float> centre { cx + ra * std::sin (ao), cy - ra * std::cos (ao) };
            EXPECT_TRUE (fillsPath (ops[1], ellipsePath (discAbout (centre, 0.025f * s))));
            EXPECT_EQ (ops[1].colour, theme.accent);
        }
    }
}

TEST (KnobValueArc, BipolarArcAtPlusSixRunsFromTheTopToSixtySevenDegrees)
{
    // Origin 0.5 points up and 0.75 turns 67.5 degrees clockwise, so the arc covers that quarter
    // of the travel.
    const auto ops = drawingsOf (recordArc ({ 0, 0, 60, 60 }, 0.75f, Theme::midnight(), 0.5f, false));
    ASSERT_EQ (ops.size(), 3u);
    const auto value = centredArc (30.0f, 30.0f, 28.2f, 0.0f, juce::degreesToRadians (67.5f));
    EXPECT_TRUE (fillsPath (ops[2], strokedPath (value, roundStroke (0.024f * 60.0f))));
}

TEST (KnobValueArc, OpaqueAccentEvenWhenTheThemeAccentIsTranslucent)
{
    auto theme = Theme::midnight();
    theme.accent = theme.accent.withAlpha (0.5f);
    // Value equals origin, so only the track and the dot are drawn. The dot's colour is compared
    // with the accent made fully opaque.
    const auto ops = drawingsOf (recordArc ({ 0, 0, 60, 60 }, 0.5f, theme, 0.5f, false));
    ASSERT_EQ (ops.size(), 2u);
    EXPECT_EQ (ops[1].colour, theme.accent.withAlpha (1.0f));
}

//==============================================================================
TEST (KnobStyles, ArcIsDrawnFirstAndOnlyWhenAsked)
{
    for (auto style : kAllStyles)
    {
        SCOPED_TRACE (static_cast<int> (style));
        KnobCall call;
        call.style = style;
        call.theme = Theme::flatCream();
        const auto withArc = drawingsOf (record (call));
        const auto arc = drawingsOf (recordArc (call.bounds, call.proportion, call.theme, call.origin,
                                                style == KnobStyle::Console));
        ASSERT_GT (withArc.size(), arc.size());
        // The knob's first drawings are the standalone arc unchanged, so the arc comes first and
        // nothing is drawn before it.
        EXPECT_TRUE (sameDrawing (Ops (withArc.begin(), withArc.begin() + (long) arc.size()), arc));

        call.showValueArc = false;
        // With the arc turned off, the track stroke must appear nowhere, which shows the arc was
        // dropped rather than moved.
        const auto track = arc.front();
        for (const auto& op : drawingsOf (record (call)))
            EXPECT_FALSE (describe (op) == describe (track));
    }
}

TEST (KnobStyles, ConsoleDrawsShadowsBodyCapAndPointerInTheThemesFaceColours)
{
    KnobCall call;
    call.bounds = { 0, 0, 34, 34 };
    call.style = KnobStyle::Console;
    call.theme = Theme::flatCream();
    call.proportion = 0.5f;
    const auto ops = drawingsOf (record (call));
    // Console expects exactly eight drawings after the three arc strokes: two shadows, the body
    // disc and its outline, the cap disc and its outline, and two pointer bars.
    ASSERT_EQ (ops.size(), kArcDrawings + 8);

    const float s = 34.0f, c0 = 17.0f;
    // At side 34 the body radius with the arc is 14.11, so r4 is about 12.84.
    const auto r4 = 0.91f * geometry::bodyRadius (s, true);
    const auto body = discAbout ({ c0, c0 }, r4);
    const auto& theme = call.theme;
    const auto* op = &ops[kArcDrawings];

    // Both shadows start from the body grown by 0.35 px. The outer one drops 0.055 * 34 = 1.87 px
    // and grows another 2.38 px; the inner one is tighter, drops less and is darker.
    EXPECT_TRUE (fillsPath (op[0], ellipsePath (body.expanded (0.35f).translated (0, 0.055f * s).expanded (0.07f * s))));
    EXPECT_EQ (op[0].colour, kBlack.withAlpha (0.135f));
    EXPECT_TRUE (fillsPath (op[1], ellipsePath (body.expanded (0.35f).translated (0, 0.033f * s).expanded (0.0245f * s))));
    EXPECT_EQ (op[1].colour, kBlack.withAlpha (0.3f));

    EXPECT_TRUE (fillsPath (op[2], ellipsePath (body)));
    EXPECT_TRUE (hasGradient (op[2], theme.face.brighter (0.12f), { c0 - 0.5f * r4, c0 - 0.65f * r4 },
                              theme.faceShadow.darker (0.04f), { c0 + 0.55f * r4, c0 + 0.7f * r4 }, false));
    ASSERT_EQ (op[2].fill.gradient->getNumColours(), 3);
    // A third stop near the middle of the body gradient takes its colour from the theme's
    // background.
    EXPECT_NEAR (op[2].fill.gradient->getColourPosition (1), 0.48, 1.0e-2);
    EXPECT_EQ (op[2].fill.gradient->getColour (1), theme.background.brighter (0.08f));
    EXPECT_TRUE (fillsPath (op[3], ellipseOutline (body, 0.75f)));
    EXPECT_EQ (op[3].colour, theme.faceShadow.withAlpha (0.42f));

    // inset = max(2.55, 2) = 2.55, so the cap's diameter c is about 25.68 - 5.1 = 20.58; the 2 px
    // floor only takes over below side 26.7.
    const auto inset = std::max (0.075f * s, 2.0f);
    const auto c = 2.0f * r4 - 2.0f * inset;
    const juce::Rectangle<float> cap { body.getX() + inset, body.getY() + inset, c, c };
    EXPECT_TRUE (fillsPath (op[4], ellipsePath (cap)));
    EXPECT_TRUE (hasGradient (op[4], juce::Colour (0xff464642), cap.getTopLeft(), juce::Colour (0xff22221f),
                              cap.getBottomRight(), false));
    EXPECT_EQ (op[4].fill.gradient->getColour (1), juce::Colour (0xff393935));
    EXPECT_TRUE (fillsPath (op[5], ellipseOutline (cap, 0.8f)));
    EXPECT_EQ (op[5].colour, kBlack.withAlpha (0.48f));

    // pw = max(1.768, 1.4) = 1.768; the 1.4 px floor only applies below about 26.9 px.
    const auto pw = std::max (0.052f * s, 1.4f);
    // In the pointer's frame, centred on the knob, the bar spans y from -0.39 c to -0.05 c, above
    // the centre. Its shadow copy is shifted 0.7 right and 0.8 down and is drawn first.
    EXPECT_TRUE (fillsPath (op[6], roundedRectPath ({ 0.7f - pw / 2, -0.39f * c + 0.8f, pw, 0.34f * c }, pw / 2)));
    EXPECT_EQ (op[6].colour, kBlack.withAlpha (0.45f));
    EXPECT_TRUE (fillsPath (op[7], roundedRectPath ({ -pw / 2, -0.39f * c, pw, 0.34f * c }, pw / 2)));
    EXPECT_EQ (op[7].colour, juce::Colour (0xffeeeade));
    // Proportion 0.5 means no turn, and the frame is moved to the knob's centre (17, 17).
    EXPECT_NEAR (rotationOf (op[7]), 0.0f, 1.0e-6f);
    EXPECT_EQ (op[7].transform.getTranslationX(), c0);
    EXPECT_EQ (op[7].transform.getTranslationY(), c0);
}

TEST (KnobStyles, CappedLooksDrawTheirShadowsSkirtCapAndPointer)
{
    struct Case
    {
        KnobStyle style;
        float capScale;          // cap radius over body radius
        juce::Colour capColour;  // before the gradient brightens and darkens it
        float brighter, darker;
        bool radial;
        juce::Point<float> from, to; // gradient points in cap radii from the centre; linear ones top to bottom
        juce::Colour skirt;      // transparent: no skirt
        juce::Colour pointer;    // transparent: the groove
        float pointerLength, pointerTop;
    };
    const auto theme = Theme::midnight();
    const Case cases[] = {
        { KnobStyle::BrushedMetal, 0.8f, juce::Colour (0xff9ba1a9), 0.3f, 0.28f, true, { -0.45f, -0.55f },
          { 0.55f, 0.75f }, juce::Colour (0xff222428), juce::Colour(), 0.62f, -0.86f },
        { KnobStyle::KnurledBlack, 0.8f, juce::Colour (0xff26282d), 0.18f, 0.2f, true, { -0.4f, -0.5f },
          { 0.5f, 0.7f }, juce::Colour (0xff17181c), theme.accent, 0.62f, -0.86f },
        { KnobStyle::DarkCap, 0.997f, juce::Colour (0xff2b2118), 0.55f, 0.35f, false, { 0.0f, -1.0f },
          { 0.0f, 1.0f }, juce::Colour(), juce::Colour (0xffe8ddc0), 0.88f, -0.90f },
    };

    // With the arc off, the body radius at side 100 is 0.47 * 100 = 47.
    const float s = 100.0f, cx = 50.0f, cy = 50.0f;
    const auto r = geometry::bodyRadius (s, false);
    const auto body = discAbout ({ cx, cy }, r);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.style));
        KnobCall call;
        call.bounds = { 0, 0, s, s };
        call.style = c.style;
        call.theme = theme;
        call.showValueArc = false;
        call.proportion = 0.25f;
        const auto ops = drawingsOf (record (call));
        ASSERT_GT (ops.size(), 8u);

        // Two drop shadows come before anything else, the wider and fainter one first.
        EXPECT_TRUE (fillsPath (ops[0], ellipsePath (body.translated (0, 0.035f * s).expanded (0.045f * s))));
        EXPECT_EQ (ops[0].colour, kBlack.withAlpha (0.171f));
        EXPECT_TRUE (fillsPath (ops[1], ellipsePath (body.translated (0, 0.021f * s).expanded (0.01575f * s))));
        EXPECT_EQ (ops[1].colour, kBlack.withAlpha (0.38f));

        const auto rc = c.capScale * r;
        const auto cap = discAbout ({ cx, cy }, rc);
        // The index of the next expected drawing, which moves past the skirt's drawings when the
        // look has a skirt.
        size_t next = 2;
        // A skirted look draws, in order: a gradient body disc, one line per ridge, a light rim,
        // and two dark rings just outside the cap.
        if (! c.skirt.isTransparent())
        {
            EXPECT_TRUE (fillsPath (ops[next], ellipsePath (body)));
            EXPECT_TRUE (hasGradient (ops[next], c.skirt.brighter (0.35f), { cx, body.getY() }, c.skirt.darker (0.45f),
                                      { cx, body.getBottom() }, false));
            ++next;

            const auto n = geometry::ridgeCount (r);
            // For r = 47 the ridge count is 42; this guards the ridge loop's expected length.
            ASSERT_EQ (n, 42);
            for (int i = 0; i < n; ++i, ++next)
            {
                const auto t = juce::MathConstants<float>::twoPi * (float) i / (float) n;
                // The shade rises and falls once around the ring. Even ridges are white with more
                // alpha where it is high, odd ones black with more alpha where it is low, so the
                // ridges alternate light and dark.
                const auto shade = 0.5f + 0.5f * std::cos (t + 2.356f);
                // Each ridge starts 0.5 px outside the cap and ends 0.5 px inside the body's edge.
                const auto rin = rc + 0.5f, rout = r - 0.5f;
                const juce::Line<float> ridge { cx + rin * std::sin (t), cy - rin * std::cos (t),
                                                cx + rout * std::sin (t), cy - rout * std::cos (t) };
                // The ridge width is max(0.055 * 47, 1) = 2.585 px.
                EXPECT_TRUE (fillsPath (ops[next], linePath (ridge, std::max (0.055f * r, 1.0f)))) << "ridge " << i;
                EXPECT_EQ (ops[next].colour, i % 2 == 0 ? kWhite.withAlpha (0.04f + 0.1f * shade)
                                                        : kBlack.withAlpha (0.1f + 0.12f * (1.0f - shade)))
                    << "ridge " << i;
            }

            EXPECT_TRUE (fillsPath (ops[next], ellipseOutline (body.reduced (0.4f), 0.8f)));
            EXPECT_EQ (ops[next++].colour, kWhite.withAlpha (0.16f));
            EXPECT_TRUE (fillsPath (ops[next], ellipseOutline (cap.expanded (0.02f * r), 1.4f)));
            EXPECT_EQ (ops[next++].colour, kBlack.withAlpha (0.198f));
            EXPECT_TRUE (fillsPath (ops[next], ellipseOutline (cap.expanded (0.02f * r).expanded (1.2f), 1.2f)));
            EXPECT_EQ (ops[next++].colour, kBlack.withAlpha (0.088f));
        }

        EXPECT_TRUE (fillsPath (ops[next], ellipsePath (cap)));
        // The table's points are in cap radii from the centre; BrushedMetal's cap, for example,
        // has rc = 37.6.
        EXPECT_TRUE (hasGradient (ops[next], c.capColour.brighter (c.brighter), { cx + c.from.x * rc, cy + c.from.y * rc },
                                  c.capColour.darker (c.darker), { cx + c.to.x * rc, cy + c.to.y * rc }, c.radial));

        // The pointer: the cap's dark ring, then two bars in the turned frame.
        const auto count = ops.size();
        // The last three drawings are the cap's dark ring and then the pointer's two bars,
        // whatever finish comes between the cap disc and them.
        const auto& ringOp = ops[count - 3];
        EXPECT_TRUE (fillsPath (ringOp, ellipseOutline (cap, 0.9f)));
        EXPECT_EQ (ringOp.colour, kBlack.withAlpha (0.4f));

        // For a 0.8 cap at side 100, pw = max(3.196, 1.6) = 3.196.
        const auto pw = std::max (0.085f * rc, 1.6f);
        const auto length = c.pointerLength * rc;
        const auto y0 = c.pointerTop * rc;
        const auto& under = ops[count - 2];
        const auto& over = ops[count - 1];
        // A transparent pointer colour in the table means a groove: a dark bar with a narrow light
        // bar inside it, not offset. A coloured pointer instead gets a dark copy shifted 0.7 px,
        // drawn before it.
        if (c.pointer.isTransparent())
        {
            EXPECT_TRUE (fillsPath (under, roundedRectPath ({ -pw / 2, y0, pw, length }, 0.4f * pw)));
            EXPECT_EQ (under.colour, kBlack.withAlpha (0.55f));
            EXPECT_TRUE (fillsPath (over, roundedRectPath ({ -0.22f * pw, y0, 0.32f * pw, length }, 0.16f * pw)));
            EXPECT_EQ (over.colour, kWhite.withAlpha (0.3f));
        }
        else
        {
            EXPECT_TRUE (fillsPath (under, roundedRectPath ({ -pw / 2 + 0.7f, y0 + 0.7f, pw, length }, 0.4f * pw)));
            EXPECT_EQ (under.colour, kBlack.withAlpha (0.35f));
            EXPECT_TRUE (fillsPath (over, roundedRectPath ({ -pw / 2, y0, pw, length }, 0.4f * pw)));
            EXPECT_EQ (over.colour, c.pointer);
        }
        for (const auto* op : { &under, &over })
        {
            // Both bars share the turned frame: proportion 0.25 is -67.5 degrees, centred on (50,
            // 50).
            EXPECT_NEAR (rotationOf (*op), geometry::pointerAngle (0.25f), 1.0e-5f);
            EXPECT_NEAR (op->transform.getTranslationX(), cx, 1.0e-4f);
            EXPECT_NEAR (op->transform.getTranslationY(), cy, 1.0e-4f);
        }
    }
}

TEST (KnobStyles, CapFinishesAreTheSharedTextureSpotAndRimLight)
{
    auto theme = Theme::midnight();
    theme.gloss = 0.8f;
    theme.knobTexture = 0.6f;
    const float s = 60.0f, c0 = 30.0f;
    // With the arc shown at side 60 the body radius is 24.9.
    const auto r = geometry::bodyRadius (s, true);
    const juce::Point<float> centre { c0, c0 };

    struct Case
    {
        KnobStyle style;
        std::function<void (juce::Graphics&)> finish; // what follows the cap's gradient disc
    };
    // DarkCap's cap almost fills the body; the other capped looks use 0.8 of it.
    const auto rcOf = [&] (KnobStyle style) { return (style == KnobStyle::DarkCap ? 0.997f : 0.8f) * r; };
    const auto capOf = [&] (KnobStyle style) { return discAbout (centre, rcOf (style)); };

    const Case cases[] = {
        { KnobStyle::BrushedMetal,
          [&] (juce::Graphics& g) {
              const auto rc = rcOf (KnobStyle::BrushedMetal);
              const auto cap = capOf (KnobStyle::BrushedMetal);
              // Brushing runs from 0.1 to 0.96 of the cap radius, with the call's seed of 7 and
              // the theme's texture of 0.6.
              quilm::detail::brushedRadial (g, centre, 0.1f * rc, 0.96f * rc, 7u, 0.6f);
              // Each strength below is the theme's gloss of 0.8 times a factor that differs by
              // look.
              quilm::detail::specularSpot (g, cap, cap.withHeight (0.58f * 2 * rc), -0.5f, 0.8f * 0.9f);
              quilm::detail::fresnelRim (g, cap, 0.8f * 0.8f);
          } },
        { KnobStyle::KnurledBlack,
          [&] (juce::Graphics& g) {
              const auto rc = rcOf (KnobStyle::KnurledBlack);
              const auto cap = capOf (KnobStyle::KnurledBlack);
              quilm::detail::specularSpot (g, cap, cap.withHeight (0.58f * 2 * rc), -0.5f, 0.8f * 0.35f);
              g.setColour (kWhite.withAlpha (0.1f));
              g.drawEllipse (cap.reduced (0.6f), 1.2f);
          } },
        { KnobStyle::DarkCap,
          [&] (juce::Graphics& g) {
              const auto rc = rcOf (KnobStyle::DarkCap);
              const auto cap = capOf (KnobStyle::DarkCap);
              quilm::detail::specularSpot (g, cap, cap.withHeight (0.34f * 2 * rc), -0.5f, 0.8f * 1.5f);
              quilm::detail::specularSpot (g, cap, cap.reduced (0.55f * rc).translated (-0.22f * rc, -0.30f * rc),
                                           -0.5f, 0.8f * 1.2f);
              quilm::detail::fresnelRim (g, cap, 0.8f * 1.1f);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.style));
        KnobCall call;
        call.style = c.style;
        call.theme = theme;
        call.seed = 7u;
        const auto ops = drawingsOf (record (call));
        const auto finish = detailDrawings (c.finish);

        // The finish sits between the cap's disc and the cap's dark ring before the pointer.
        const auto capDisc = std::find_if (ops.begin(), ops.end(), [&] (const RecordedOp& op) {
            return op.fill.isGradient() && fillsPath (op, ellipsePath (capOf (c.style)));
        });
        ASSERT_NE (capDisc, ops.end());
        const auto at = (size_t) (capDisc - ops.begin()) + 1;
        EXPECT_TRUE (containsRun (ops, at, finish)) << quendle::testing::describe (ops);
        // Only the dark ring and the two pointer bars follow the finish.
        EXPECT_EQ (at + finish.size() + 3, ops.size());
    }
}

TEST (KnobStyles, FlatDarkIsAPlainDiscWithAThinPointer)
{
    KnobCall call;
    call.style = KnobStyle::FlatDark;
    call.showValueArc = false;
    call.proportion = 1.0f;
    const auto ops = drawingsOf (record (call));
    // FlatDark with the arc off draws only the face, its outline and the pointer: no shadows.
    ASSERT_EQ (ops.size(), 3u);

    // r3 = 0.86 * 28.2, about 24.25; the pointer is 2 px wide and runs from 0.82 r3 above the
    // centre down to the centre.
    const auto r3 = 0.86f * geometry::bodyRadius (60.0f, false);
    const auto face = discAbout ({ 30, 30 }, r3);
    EXPECT_TRUE (fillsPath (ops[0], ellipsePath (face)));
    EXPECT_EQ (ops[0].colour, juce::Colour (0xff2c2b28));
    EXPECT_TRUE (fillsPath (ops[1], ellipseOutline (face, 1.0f)));
    EXPECT_EQ (ops[1].colour, kBlack.withAlpha (0.25f));
    EXPECT_TRUE (fillsPath (ops[2], roundedRectPath ({ -1, -0.82f * r3, 2, 0.82f * r3 }, 1)));
    EXPECT_EQ (ops[2].colour, juce::Colour (0xffe8e4d8));
    // Proportion 1 turns 135 degrees, which is 2.356 rad.
    EXPECT_NEAR (rotationOf (ops[2]), 2.3561945f, 1.0e-5f);
}

TEST (KnobStyles, PointerTurnsWithTheProportionInEveryLook)
{
    for (auto style : kAllStyles)
        for (float p : { 0.0f, 0.2f, 0.5f, 0.9f, 1.0f })
        {
            KnobCall call;
            call.style = style;
            call.proportion = p;
            const auto ops = drawingsOf (record (call));
            ASSERT_FALSE (ops.empty());
            auto expected = geometry::pointerAngle (p);
            // In every look the last drawing is the pointer, turned to pointerAngle(p).
            EXPECT_NEAR (rotationOf (ops.back()), expected, 1.0e-5f) << "style " << (int) style << " at " << p;
        }
}

TEST (KnobStyles, UnknownStyleValueDrawsTheDefaultLook)
{
    KnobCall call;
    const auto brushed = record (call);
    // 9 is none of the five looks, and its drawing must equal BrushedMetal's, which is the
    // KnobCall default.
    call.style = static_cast<KnobStyle> (9);
    EXPECT_TRUE (sameDrawing (record (call), brushed));
}

//==============================================================================
TEST (KnobOverrides, EachColourChangesOnlyTheLooksThatUseIt)
{
    struct Case
    {
        KnobStyle style;
        bool capChanges;
        bool pointerChanges;
    };
    // BrushedMetal's pointer is the fixed groove, so a pointer colour changes nothing there;
    // FlatDark and Console ignore both overrides.
    const Case cases[] = {
        { KnobStyle::BrushedMetal, true, false }, { KnobStyle::DarkCap, true, true },
        { KnobStyle::KnurledBlack, true, true },  { KnobStyle::FlatDark, false, false },
        { KnobStyle::Console, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.style));
        KnobCall call;
        call.style = c.style;
        const auto plain = record (call);

        auto withCap = call;
        withCap.capColour = juce::Colour (0xffc05030);
        // Each override is tried on its own copy of the call, so the other colour stays unset.
        EXPECT_EQ (! sameDrawing (record (withCap), plain), c.capChanges);

        auto withPointer = call;
        withPointer.pointerColour = juce::Colour (0xff30c050);
        const auto pointerOps = drawingsOf (record (withPointer));
        EXPECT_EQ (! sameDrawing (pointerOps, drawingsOf (plain)), c.pointerChanges);
        if (c.pointerChanges)
        {
            // The pointer is the last drawing, so its colour shows the override was used as given.
            EXPECT_EQ (pointerOps.back().colour, juce::Colour (0xff30c050));
        }
    }
}

TEST (KnobOverrides, BrushedMetalCapColourTakesTheThemeBrightness)
{
    KnobCall call;
    call.showValueArc = false;
    // Brightness 1.05 scales the override before the gradient brightens and darkens it. With the
    // arc off, rc is 0.8 * 28.2.
    call.theme.knobBrightness = 1.05f;
    call.capColour = juce::Colour (0xff806040);
    const auto ops = drawingsOf (record (call));

    const auto rc = 0.8f * geometry::bodyRadius (60.0f, false);
    const auto cap = discAbout ({ 30, 30 }, rc);
    const auto capDisc = std::find_if (ops.begin(), ops.end(), [&] (const RecordedOp& op) {
        return op.fill.isGradient() && fillsPath (op, ellipsePath (cap));
    });
    ASSERT_NE (capDisc, ops.end());
    const auto k = juce::Colour (0xff806040).withMultipliedBrightness (1.05f);
    EXPECT_TRUE (hasGradient (*capDisc, k.brighter (0.3f), { 30 - 0.45f * rc, 30 - 0.55f * rc }, k.darker (0.28f),
                              { 30 + 0.55f * rc, 30 + 0.75f * rc }, true));
}

//==============================================================================
TEST (KnobTexture, SameSeedRedrawsTheSameTextureAndAnotherSeedOnlyMovesIt)
{
    KnobCall call;
    const auto first = drawingsOf (record (call));
    // The same seed twice must give the same drawings.
    EXPECT_TRUE (sameDrawing (drawingsOf (record (call)), first));

    call.seed = 2;
    const auto other = drawingsOf (record (call));
    ASSERT_EQ (other.size(), first.size());

    // Only the radial brushing differs: thin arcs at alphas of at most 0.07.
    size_t differing = 0;
    // Every drawing that differs must be faint, at most 0.071 alpha, and more than 30 must differ,
    // so the seed really moves the brushing.
    for (size_t i = 0; i < first.size(); ++i)
    {
        if (describe (first[i]) == describe (other[i]))
            continue;
        ++differing;
        EXPECT_LE (first[i].colour.getFloatAlpha(), 0.071f) << describe (first[i]);
        EXPECT_LE (other[i].colour.getFloatAlpha(), 0.071f) << describe (other[i]);
    }
    EXPECT_GT (differing, 30u);
}

TEST (KnobTexture, ZeroTextureIntensityDrawsTheBrushingFullyTransparent)
{
    KnobCall call;
    // The brushing is still drawn at zero texture, only fully transparent, so the sequence of
    // drawings keeps its length and order.
    call.theme.knobTexture = 0.0f;
    call.seed = 3;
    // The arc is on in the default call, so the body radius is the with-arc 24.9.
    const auto rc = 0.8f * geometry::bodyRadius (60.0f, true);
    const auto texture = detailDrawings ([&] (juce::Graphics& g) {
        quilm::detail::brushedRadial (g, { 30, 30 }, 0.1f * rc, 0.96f * rc, 3u, 0.0f);
    });
    ASSERT_GE (texture.size(), 40u);
    for (const auto& op : texture)
        EXPECT_EQ (op.colour.getAlpha(), 0);

    const auto ops = drawingsOf (record (call));
    auto found = false;
    // Tries every start until the standalone brushing run is found inside the knob.
    for (size_t at = 0; at < ops.size() && ! found; ++at)
        found = containsRun (ops, at, texture);
    EXPECT_TRUE (found);
}

//==============================================================================
TEST (KnobBadInput, NonFiniteAndOutOfRangeProportionsDrawClamped)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float proportion, origin;
        float drawnProportion, drawnOrigin;
    };
    // Each case pairs a bad proportion and origin with the values it is expected to draw as: NaN
    // goes to 0, infinities to their end, and values outside 0..1 to the nearer end, for the
    // origin as well.
    const Case cases[] = {
        { nan, 0.0f, 0.0f, 0.0f }, { inf, 0.0f, 1.0f, 0.0f },   { -inf, 0.5f, 0.0f, 0.5f },
        { -3.0f, 0.0f, 0.0f, 0.0f }, { 7.0f, 0.5f, 1.0f, 0.5f }, { 0.5f, nan, 0.5f, 0.0f },
        { 0.25f, 4.0f, 0.25f, 1.0f }, { 0.75f, -inf, 0.75f, 0.0f },
    };
    for (auto style : kAllStyles)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (::testing::Message() << "style " << (int) style << ", p " << c.proportion << ", origin "
                                               << c.origin);
            KnobCall call;
            call.style = style;
            call.proportion = c.proportion;
            call.origin = c.origin;
            const auto ops = drawingsOf (record (call));
            EXPECT_TRUE (allGeometryFinite (ops));

            auto clamped = call;
            clamped.proportion = c.drawnProportion;
            clamped.origin = c.drawnOrigin;
            // The bad call must draw exactly what the clamped call draws, not just something
            // finite.
            EXPECT_TRUE (sameDrawing (ops, drawingsOf (record (clamped))));
        }
}

TEST (KnobBadInput, EmptyNegativeOrNonFiniteBoundsDrawNothing)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // Zero or negative sizes, and NaN or infinite coordinates.
    const juce::Rectangle<float> cases[] = {
        { 0, 0, 0, 0 }, { 0, 0, 40, 0 }, { 0, 0, 0, 40 }, { 10, 10, -20, 30 }, { 10, 10, 30, -5 },
        { nan, 0, 40, 40 }, { 0, 0, nan, 40 }, { 0, 0, inf, inf }, { -inf, 0, 40, 40 },
    };
    for (auto style : kAllStyles)
        for (const auto& bounds : cases)
        {
            KnobCall call;
            call.style = style;
            call.bounds = bounds;
            // The raw recording is checked, not only its drawings, so even saved states count as
            // output.
            EXPECT_TRUE (record (call).empty()) << "style " << (int) style << " in " << bounds.toString();
            EXPECT_TRUE (recordArc (bounds, 0.5f, Theme::midnight(), 0.0f, true).empty()) << bounds.toString();
        }
}

TEST (KnobBadInput, TinyKnobsStillDrawFiniteShapesInsideTheirShadow)
{
    for (auto style : kAllStyles)
        for (float side : { 0.5f, 1.0f, 3.0f, 5.0f, 8.0f })
        {
            KnobCall call;
            call.style = style;
            call.bounds = { 20, 20, side, side };
            const auto ops = drawingsOf (record (call));
            EXPECT_FALSE (ops.empty());
            EXPECT_TRUE (allGeometryFinite (ops));
            for (const auto& op : ops)
                EXPECT_TRUE (call.bounds.expanded (4.0f).contains (op.deviceBounds()))
                    << "style " << (int) style << " side " << side << ": " << describe (op);
        }
}

//==============================================================================
TEST (Knob, DefaultsAreABrushedMetalRotaryWithoutTextBox)
{
    Knob knob;
    EXPECT_EQ (knob.style, KnobStyle::BrushedMetal);
    EXPECT_EQ (knob.theme.background, Theme::midnight().background);
    EXPECT_EQ (knob.theme.accent, Theme::midnight().accent);
    EXPECT_EQ (knob.seed, 1u);
    EXPECT_TRUE (knob.showValueArc);
    EXPECT_FALSE (knob.bipolar);
    EXPECT_FALSE (knob.hasCapColourOverride);
    EXPECT_FALSE (knob.hasPointerColourOverride);
    // Both overrides start off, with transparent black as their colours.
    EXPECT_EQ (knob.capColourOverride, juce::Colour (0x00000000));
    EXPECT_EQ (knob.pointerColourOverride, juce::Colour (0x00000000));
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
}

TEST (Knob, PaintsItsMembersThroughTheRenderer)
{
    Knob knob;
    knob.setBounds (0, 0, 60, 80);
    knob.setRange (-12.0, 12.0);
    // Range -12..12 at 6 gives proportion 0.75; bipolar puts the origin at 0.5.
    knob.setValue (6.0);
    knob.style = KnobStyle::KnurledBlack;
    knob.theme = Theme::flatCream();
    knob.seed = 9;
    knob.bipolar = true;
    knob.capColourOverride = juce::Colour (0xff402010);
    knob.pointerColourOverride = juce::Colour (0xffe0e020);

    KnobCall call;
    call.bounds = { 0, 0, 60, 80 };
    call.proportion = 0.75f;
    call.origin = 0.5f;
    call.style = KnobStyle::KnurledBlack;
    call.theme = Theme::flatCream();
    call.seed = 9;
    // The override colours are set but their flags are off, so the renderer must get no override.
    EXPECT_TRUE (sameDrawing (drawingsOf (recordPaint (knob)), drawingsOf (record (call))));

    knob.hasCapColourOverride = true;
    knob.hasPointerColourOverride = true;
    knob.showValueArc = false;
    // Once the flags are on, the knob's colours must reach the renderer exactly.
    call.capColour = knob.capColourOverride;
    call.pointerColour = knob.pointerColourOverride;
    call.showValueArc = false;
    EXPECT_TRUE (sameDrawing (drawingsOf (recordPaint (knob)), drawingsOf (record (call))));
}

TEST (Knob, SkewedRangeTurnsLinearlyInTheParametersUnits)
{
    Knob knob;
    knob.setBounds (0, 0, 34, 34);
    // Range 20..250 with interval 0 and skew 0.3.
    knob.setNormalisableRange ({ 20.0, 250.0, 0.0, 0.3 });
    knob.setValue (135.0);
    EXPECT_GT (std::abs (knob.valueToProportionOfLength (135.0) - 0.5), 0.1); // the slider's own place is skewed

    const auto ops = drawingsOf (recordPaint (knob));
    ASSERT_FALSE (ops.empty());
    // The pointer is straight up because the knob maps the value linearly, (135 - 20) / 230 = 0.5,
    // not through the skew.
    EXPECT_NEAR (rotationOf (ops.back()), 0.0f, 1.0e-5f);
}

TEST (Knob, BipolarKnobAtZeroMarksTheOriginAtTheTop)
{
    Knob knob;
    placeKnob (knob, 60, -12.0, 12.0, 0.0);
    knob.bipolar = true;
    const auto ops = drawingsOf (recordPaint (knob));
    ASSERT_GE (ops.size(), 2u);
    // Value equals origin at 0.5, so after the track comes the origin dot: radius 0.025 * 60 = 1.5
    // at (30, 1.8).
    EXPECT_TRUE (fillsPath (ops[1], ellipsePath (discAbout ({ 30.0f, 30.0f - 28.2f }, 1.5f))));
    EXPECT_EQ (ops[1].colour, knob.theme.accent);
}

TEST (Knob, ZeroSizedKnobPaintsNothing)
{
    Knob knob;
    // No setBounds, so the knob has zero size.
    knob.setRange (0.0, 1.0);
    knob.setValue (0.5);
    EXPECT_TRUE (drawingsOf (recordPaint (knob)).empty());
}

TEST (Knob, NonFiniteValueDrawsTheKnobAtAnEndOfItsRange)
{
    struct Case
    {
        double value;
        float drawnProportion;
    };
    // Positive infinity should draw at the end of the range, negative infinity and NaN at its
    // start.
    const Case cases[] = { { std::numeric_limits<double>::infinity(), 1.0f },
                           { -std::numeric_limits<double>::infinity(), 0.0f },
                           { std::numeric_limits<double>::quiet_NaN(), 0.0f } };
    for (const auto& c : cases)
    {
        Knob knob;
        placeKnob (knob, 34, 0.0, 10.0, c.value);
        const auto ops = drawingsOf (recordPaint (knob));
        ASSERT_FALSE (ops.empty()) << c.value;
        EXPECT_TRUE (allGeometryFinite (ops)) << c.value;
        EXPECT_NEAR (rotationOf (ops.back()), geometry::pointerAngle (c.drawnProportion), 1.0e-5f) << c.value;
    }
}

//==============================================================================
namespace
{
/** Presses the knob at from and drags it to each point in turn, as the mouse would. */
void pressAndDrag (Knob& knob, juce::Point<float> from, std::initializer_list<juce::Point<float>> path)
{
    // Every event keeps from as the press point and downTime fixed with a click count of 1, so the
    // slider measures each drag from where the press began.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto pressed = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto downTime = juce::Time::getCurrentTime();
    const auto event = [&] (juce::Point<float> at, bool dragged) {
        return juce::MouseEvent (source, at, pressed, juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &knob,
                                 &knob, juce::Time::getCurrentTime(), from, downTime, 1, dragged);
    };

    // Down, then each drag, then up at the last point, in the order a real mouse sends them.
    knob.mouseDown (event (from, false));
    auto last = from;
    for (auto at : path)
    {
        knob.mouseDrag (event (at, true));
        last = at;
    }
    knob.mouseUp (event (last, true).withNewPosition (last));
}
} // namespace

TEST (KnobMouse, DraggingUpOrRightTurnsTheKnobUp)
{
    struct Case
    {
        const char* name;
        double startValue;
        juce::Point<float> to; // from the centre (30, 30)
        double expected;
    };
    // The framework's rotary drag covers the whole range in 250 pixels, up or right.
    const Case cases[] = {
        { "up half the drag length", 0.0, { 30, 30 - 125 }, 5.0 },
        { "right a fifth", 0.0, { 30 + 50, 30 }, 2.0 },
        { "down from the middle", 5.0, { 30, 30 + 50 }, 3.0 },
        { "far past the end", 5.0, { 30 + 400, 30 - 400 }, 10.0 },
        { "far below the start", 5.0, { 30 - 400, 30 + 400 }, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Knob knob;
        placeKnob (knob, 60, 0.0, 10.0, c.startValue);
        // The first drag goes to the press point itself, so the knob sees a drag with no movement
        // before the real one.
        pressAndDrag (knob, { 30, 30 }, { { 30, 30 }, c.to });
        EXPECT_NEAR (knob.getValue(), c.expected, 1.0e-9);

        const auto ops = drawingsOf (recordPaint (knob));
        ASSERT_FALSE (ops.empty());
        // The repaint must follow the new value: value / 10 is the drawn proportion.
        EXPECT_NEAR (rotationOf (ops.back()), geometry::pointerAngle ((float) c.expected / 10.0f), 1.0e-5f);
    }
}

TEST (KnobMouse, DraggingABipolarKnobAcrossZeroMovesItsArcToTheOtherSide)
{
    Knob knob;
    placeKnob (knob, 60, -12.0, 12.0, 0.0);
    knob.bipolar = true;

    // Only the net movement from the press point counts: 62.5 px down is -62.5 / 250 * 24 = -6,
    // proportion 0.25, even though the drag went up 10 px first.
    pressAndDrag (knob, { 30, 30 }, { { 30, 20 }, { 30, 30 + 62.5f } });
    EXPECT_NEAR (knob.getValue(), -6.0, 1.0e-9);

    const auto ops = drawingsOf (recordPaint (knob));
    ASSERT_GE (ops.size(), 3u);
    // The value arc now runs from -67.5 degrees up to the top, on the other side of the origin.
    const auto value = centredArc (30, 30, 28.2f, geometry::pointerAngle (0.25f), 0.0f);
    EXPECT_TRUE (fillsPath (ops[2], strokedPath (value, roundStroke (0.024f * 60.0f))));
}

TEST (KnobMouse, TheSecondaryButtonNeitherTurnsNorResetsTheKnob)
{
    using namespace quendle::testing;
    Knob knob;
    placeKnob (knob, 60, 0.0, 10.0, 4.0);
    // Double-click reset to 5 is enabled, so a reset would show as 5 rather than 4.
    knob.setDoubleClickReturnValue (true, 5.0);
    int changes = 0;
    knob.onValueChange = [&changes] { ++changes; };

    // Right-button drags upward and diagonally, each in 8 steps.
    dragMouse (knob, { 30, 30 }, { 30, 30 - 125 }, 8, kRightButton);
    dragMouse (knob, { 30, 30 }, { 30 + 100, 30 + 100 }, 8, kRightButton);
    click (knob, { 30, 30 }, kRightButton);
    // A right-button gesture given a count of 2 and then released, standing for a double-click
    // that could trigger the reset.
    MouseGesture (knob, { 30, 30 }, 2, kRightButton).release();
    EXPECT_EQ (knob.getValue(), 4.0);
    // Neither the value nor the callback count may move.
    EXPECT_EQ (changes, 0);

    // The primary button still turns it.
    dragMouse (knob, { 30, 30 }, { 30, 30 - 25 });
    EXPECT_NEAR (knob.getValue(), 5.0, 1.0e-9);
}
