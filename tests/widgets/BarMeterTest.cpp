/*
 * Tests BarMeter in five groups. Its static geometry helpers are tested alone, its painting is
 * recorded as ops, and its ballistics are stepped by calling timerCallback directly. It is also
 * fed non-finite readings and broken settings, and its repaint regions are compared against full
 * renders. MeterRig owns an atomic level that the meter polls as its source, so a test sets a
 * value and then ticks. The frame tests put the meter on a textured panel. Each repaint region is
 * painted into an image, and the image must match a full render of the panel.
 */
#include "widgets/BarMeter.h"

#include "support/ImageAssertions.h"
#include "support/MouseEvents.h"
#include "support/RecordingGraphicsContext.h"
#include "support/RepaintRecorder.h"
#include "support/SoftwareRender.h"
#include "widgets/PanelBackground.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

using quendle::testing::drawingsOf;
using quendle::testing::fillsPath;
using quendle::testing::OpKind;
using quendle::testing::Ops;
using quendle::testing::recordPaint;
using quendle::testing::roundedRectPath;
using quilm::BarMeter;
using quilm::Theme;

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The fall per tick. At twenty dB a second this is 20 / 30, so thirty ticks make a second.
constexpr float kStepDb = 0.6666667f;

/** A meter polling a value the test sets, stepped tick by tick. */
struct MeterRig
{
    // Starts below the default -60 floor and the rest of the range until a test sets a reading.
    std::atomic<float> level { -100.0f };
    BarMeter meter;

    // The range is set before the source. After setSource, both readings wait at minDb until the
    // first tick.
    MeterRig (float minDb = -60.0f, float maxDb = 6.0f)
    {
        meter.setRange (minDb, maxDb);
        meter.setSource (&level);
    }

    // timerCallback is called directly, so each call is exactly one tick and no real timer runs.
    void tick (int count = 1)
    {
        for (int i = 0; i < count; ++i)
            meter.timerCallback();
    }

    void tickAt (float db, int count = 1)
    {
        level = db;
        tick (count);
    }
};

::testing::AssertionResult rectsNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
{
    // Position is compared by distance and size by each dimension, all within 1e-4.
    if (actual.getPosition().getDistanceFrom (expected.getPosition()) < 1.0e-4f
        && std::abs (actual.getWidth() - expected.getWidth()) < 1.0e-4f
        && std::abs (actual.getHeight() - expected.getHeight()) < 1.0e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toString() << " is not " << expected.toString();
}

// Repeats the meter's own layout with a lamp share of 0.55: areasFor splits off the lamp, and
// contentAreaFor insets the bar to where segments go.
juce::Rectangle<float> contentOf (juce::Rectangle<float> bounds, bool withLamp, bool vertical)
{
    const auto areas = BarMeter::areasFor (bounds, withLamp, 0.55f, vertical);
    return BarMeter::contentAreaFor (areas.bar, vertical);
}

/** The fills whose path is the rounded rectangle r with the given corner, in paint order. */
Ops fillsOfRoundedRect (const Ops& ops, juce::Rectangle<float> r, float corner)
{
    Ops found;
    const auto expected = roundedRectPath (r, corner);
    for (const auto& op : ops)
        if (op.kind == OpKind::fillPath && fillsPath (op, expected, 1.0e-3f))
            found.push_back (op);
    return found;
}

/** Every drawing has finite, non-negative bounds inside bounds grown by margin (segment blooms reach
    1.4 past their segment). */
::testing::AssertionResult allDrawingsSaneWithin (const Ops& ops, juce::Rectangle<float> bounds, float margin = 2.0f)
{
    // Fails on the first drawing op whose user bounds are NaN, infinite, negative in size or
    // outside bounds grown by margin.
    for (const auto& op : drawingsOf (ops))
    {
        const auto b = op.userBounds();
        if (! std::isfinite (b.getX()) || ! std::isfinite (b.getY()) || ! std::isfinite (b.getWidth())
            || ! std::isfinite (b.getHeight()) || b.getWidth() < 0.0f || b.getHeight() < 0.0f)
            return ::testing::AssertionFailure() << "not finite: " << quendle::testing::describe (op);
        if (! bounds.expanded (margin).contains (b))
            return ::testing::AssertionFailure() << "outside " << bounds.toString() << ": "
                                                 << quendle::testing::describe (op);
    }
    return ::testing::AssertionSuccess();
}
} // namespace

//==============================================================================
TEST (BarMeterGeometry, SegmentCountFollowsTheContentLengthWithAtLeastEight)
{
    struct Case
    {
        int width, height;
        bool lamp, vertical;
        int count;
        float pitch;
    };
    // A zero pitch skips the exact pitch check. A 40 px column fits only 4 segments by length, but
    // the count never drops below 8, and neither does a height of 0.
    const Case cases[] = {
        { 9, 256, false, true, 34, 240.64f / 34.0f }, // content 240.64 high, pitch 7.08
        { 9, 256, true, true, 33, 0.0f },             // the lamp takes 4.95 of the height
        { 256, 9, false, false, 26, 240.64f / 26.0f },
        { 9, 40, false, true, 8, 0.0f }, // 4 by length alone
        { 9, 0, false, true, 8, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + (c.lamp ? " lamp" : ""));
        const auto content = contentOf ({ 0.0f, 0.0f, (float) c.width, (float) c.height }, c.lamp, c.vertical);
        const auto length = c.vertical ? content.getHeight() : content.getWidth();
        const auto layout = BarMeter::segmentLayoutFor (length, c.vertical);
        EXPECT_EQ (layout.count, c.count);
        EXPECT_NEAR (layout.pitch, length / (float) c.count, 1.0e-4f);
        if (c.pitch > 0.0f)
        {
            EXPECT_NEAR (layout.pitch, c.pitch, 1.0e-4f);
        }
        EXPECT_GE (layout.thickness, 0.0f);
        // The gap is 22 % of the pitch but never under 1 px. For a pitch of 7.08 that is 1.56.
        EXPECT_NEAR (layout.gap, std::max (0.22f * layout.pitch, 1.0f), 1.0e-5f);
    }
}

TEST (BarMeterGeometry, TheClipLampTakesItsShareAtTheTopOrTheRightEnd)
{
    // The lamp is 0.55 of the bar's 9 px thickness long: 4.95. Its radius is 0.4 * 4.95 / 2 =
    // 0.99.
    const auto vertical = BarMeter::areasFor ({ 0.0f, 0.0f, 9.0f, 256.0f }, true, 0.55f, true);
    EXPECT_TRUE (rectsNear (vertical.lamp, juce::Rectangle<float> (0.0f, 0.0f, 9.0f, 4.95f)));
    EXPECT_TRUE (rectsNear (vertical.bar, juce::Rectangle<float> (0.0f, 4.95f, 9.0f, 251.05f)));
    EXPECT_NEAR (vertical.lampCentre.x, 4.5f, 1.0e-5f);
    EXPECT_NEAR (vertical.lampCentre.y, 2.475f, 1.0e-5f);
    EXPECT_NEAR (vertical.lampRadius, 0.99f, 1.0e-5f); // 40 % of the 4.95 lamp height, halved

    const auto horizontal = BarMeter::areasFor ({ 0.0f, 0.0f, 256.0f, 9.0f }, true, 0.55f, false);
    EXPECT_TRUE (rectsNear (horizontal.lamp, juce::Rectangle<float> (251.05f, 0.0f, 4.95f, 9.0f)));
    EXPECT_TRUE (rectsNear (horizontal.bar, juce::Rectangle<float> (0.0f, 0.0f, 251.05f, 9.0f)));

    const auto noLamp = BarMeter::areasFor ({ 0.0f, 0.0f, 9.0f, 256.0f }, false, 0.55f, true);
    EXPECT_TRUE (rectsNear (noLamp.bar, juce::Rectangle<float> (0.0f, 0.0f, 9.0f, 256.0f)));
    EXPECT_EQ (noLamp.lampRadius, 0.0f);

    // A lamp share larger than the bar takes the whole bar, never more.
    const auto allLamp = BarMeter::areasFor ({ 0.0f, 0.0f, 9.0f, 4.0f }, true, 0.55f, true);
    EXPECT_TRUE (rectsNear (allLamp.lamp, juce::Rectangle<float> (0.0f, 0.0f, 9.0f, 4.0f)));
    EXPECT_TRUE (allLamp.bar.isEmpty());
}

// Stops are fractions of the range. -18 on -60..0 is 42 / 60 = 0.7. In these rows warn stays
// within 0.01..0.99 and hot within 0.02..0.995. An empty range gives both at their lowest.
TEST (BarMeterGeometry, ContinuousGradientStopsSitAtTheWarnAndHotLevels)
{
    struct Case
    {
        float minDb, maxDb, warnDb, hotDb, warnStop, hotStop;
    };
    const Case cases[] = {
        { -60.0f, 0.0f, -18.0f, -6.0f, 0.7f, 0.9f },
        { -60.0f, 6.0f, -18.0f, -6.0f, 42.0f / 66.0f, 54.0f / 66.0f },
        { -60.0f, 0.0f, -80.0f, 10.0f, 0.01f, 0.995f }, // clamped inside the bar
        { -60.0f, 0.0f, 10.0f, -80.0f, 0.99f, 0.02f },
        { 0.0f, 0.0f, -18.0f, -6.0f, 0.01f, 0.02f }, // an empty range has no inside
    };
    for (const auto& c : cases)
    {
        const auto stops = BarMeter::gradientStopsFor (c.minDb, c.maxDb, c.warnDb, c.hotDb);
        EXPECT_NEAR (stops.warn, c.warnStop, 1.0e-6f);
        EXPECT_NEAR (stops.hot, c.hotStop, 1.0e-6f);
    }
}

//==============================================================================
TEST (BarMeterPaint, LevelSegmentsTakeTheirColourFromTheLevelAtTheirCentre)
{
    // +6 dB lights all 34 segments, so each one shows its zone colour.
    MeterRig rig;
    rig.meter.setShowClipLed (false);
    rig.meter.setSize (9, 256);
    rig.tickAt (6.0f);
    const auto theme = Theme::midnight();
    const auto ops = recordPaint (rig.meter);

    const auto content = contentOf ({ 0.0f, 0.0f, 9.0f, 256.0f }, false, true);
    EXPECT_NEAR (content.getHeight(), 240.64f, 1.0e-4f);
    const auto layout = BarMeter::segmentLayoutFor (content.getHeight(), true);
    ASSERT_EQ (layout.count, 34);

    // Centres of -60 + 66 (i + 0.5) / 34 dB: from -18 dB on segment 22, from -6 dB on 28.
    for (int i = 0; i < layout.count; ++i)
    {
        SCOPED_TRACE ("segment " + juce::String (i));
        const auto rect = BarMeter::segmentRect (content, layout, i, true, false);
        const auto colour = i >= 28 ? theme.meterHot : (i >= 22 ? theme.meterWarn : theme.meterNormal);
        const auto fills = fillsOfRoundedRect (ops, rect, 1.0f);
        ASSERT_EQ (fills.size(), 1u) << quendle::testing::describe (ops);
        // In the dark well a lit segment is its colour at 0.82 alpha.
        EXPECT_EQ (fills[0].colour, colour.withAlpha (0.82f));
    }

    const auto bottom = BarMeter::segmentRect (content, layout, 0, true, false);
    // Segment 0 sits one pitch above the content bottom, starting from a content top of 7.68. Its
    // height is 78 % of the pitch, leaving 22 % for the gap. On the 9 px width it is 2 px in and 5
    // px wide.
    EXPECT_NEAR (bottom.getY(), 7.68f + 240.64f - 240.64f / 34.0f, 1.0e-4f);
    EXPECT_NEAR (bottom.getHeight(), 240.64f / 34.0f * 0.78f, 1.0e-4f);
    EXPECT_EQ (bottom.getX(), 2.0f);
    EXPECT_EQ (bottom.getWidth(), 5.0f);
}

TEST (BarMeterPaint, LitSegmentsOfADarkWellGetABloomAndAHighlight)
{
    MeterRig rig;
    rig.meter.setShowClipLed (false);
    rig.meter.setSize (9, 256);
    // Segment 0's centre is near -59.03 dB and segment 1's near -57.09.
    rig.tickAt (-59.0f); // lights segment 0 only
    const auto theme = Theme::midnight();
    const auto ops = recordPaint (rig.meter);
    const auto content = contentOf ({ 0.0f, 0.0f, 9.0f, 256.0f }, false, true);
    const auto layout = BarMeter::segmentLayoutFor (content.getHeight(), true);
    const auto lit = BarMeter::segmentRect (content, layout, 0, true, false);

    // The bloom grows the lit segment by 1.4 across and 1 along, with a 2 px corner.
    const auto bloom = fillsOfRoundedRect (ops, lit.expanded (1.4f, 1.0f), 2.0f);
    ASSERT_EQ (bloom.size(), 1u);
    EXPECT_EQ (bloom[0].colour, theme.meterNormal.withAlpha (0.28f));

    // The highlight keeps the middle of the segment: 32 % is cut from each side and 28 % from each
    // end.
    const auto highlightRect = lit.reduced (0.32f * lit.getWidth(), 0.28f * lit.getHeight());
    const auto highlight = fillsOfRoundedRect (ops, highlightRect, 1.0f);
    ASSERT_EQ (highlight.size(), 1u);
    EXPECT_EQ (highlight[0].colour, juce::Colours::white.withAlpha (0.14f));

    const auto unlit = fillsOfRoundedRect (ops, BarMeter::segmentRect (content, layout, 1, true, false), 1.0f);
    ASSERT_EQ (unlit.size(), 1u);
    EXPECT_EQ (unlit[0].colour, theme.meterNormal.withAlpha (0.07f));
}

// A raised well draws a lit segment at full colour and an unlit one in meterUnlit at 0.1 alpha,
// with no bloom. The theme is set after the tick, so the paint uses it.
TEST (BarMeterPaint, RaisedWellsDrawLitSegmentsPlainAndUnlitOnesInTheUnlitTint)
{
    MeterRig rig;
    rig.meter.setShowClipLed (false);
    rig.meter.setRaised (true);
    rig.meter.setSize (9, 256);
    rig.tickAt (-59.0f);
    const auto theme = Theme::flatCream();
    rig.meter.setTheme (theme);
    const auto ops = recordPaint (rig.meter);
    const auto content = contentOf ({ 0.0f, 0.0f, 9.0f, 256.0f }, false, true);
    const auto layout = BarMeter::segmentLayoutFor (content.getHeight(), true);

    const auto lit = fillsOfRoundedRect (ops, BarMeter::segmentRect (content, layout, 0, true, false), 1.0f);
    ASSERT_EQ (lit.size(), 1u);
    EXPECT_EQ (lit[0].colour, theme.meterNormal);
    const auto unlit = fillsOfRoundedRect (ops, BarMeter::segmentRect (content, layout, 33, true, false), 1.0f);
    ASSERT_EQ (unlit.size(), 1u);
    EXPECT_EQ (unlit[0].colour, theme.meterUnlit.withAlpha (0.1f));
    EXPECT_TRUE (fillsOfRoundedRect (ops, BarMeter::segmentRect (content, layout, 0, true, false).expanded (1.4f, 1.0f),
                                     2.0f)
                     .empty());
}

// In mode 1 (gain reduction), segments light from the top of a vertical bar or the right end of a
// horizontal one. 10 dB on 0..20 lights half of them. Passing true as the last argument to
// segmentRect counts segments from that end.
TEST (BarMeterPaint, GainReductionLightsSegmentsFromTheTopOrTheRightEnd)
{
    struct Case
    {
        int width, height, orientation;
    };
    for (const auto& c : { Case { 9, 256, 0 }, Case { 256, 9, 1 } })
    {
        SCOPED_TRACE (c.orientation == 0 ? "vertical" : "horizontal");
        MeterRig rig (0.0f, 20.0f);
        rig.meter.setMode (1);
        rig.meter.setOrientation (c.orientation);
        rig.meter.setShowClipLed (false);
        rig.meter.setRaised (true);
        rig.meter.setSize (c.width, c.height);
        rig.tickAt (10.0f);
        const auto theme = Theme::midnight();
        const auto ops = recordPaint (rig.meter);

        const auto vertical = c.orientation == 0;
        const auto content = contentOf (rig.meter.getLocalBounds().toFloat(), false, vertical);
        const auto layout = BarMeter::segmentLayoutFor (vertical ? content.getHeight() : content.getWidth(), vertical);
        int litCount = 0;
        for (int i = 0; i < layout.count; ++i)
        {
            const auto rect = BarMeter::segmentRect (content, layout, i, vertical, true);
            const auto fills = fillsOfRoundedRect (ops, rect, 1.0f);
            ASSERT_EQ (fills.size(), 1u);
            const auto isLit = fills[0].colour == theme.meterWarn;
            litCount += isLit ? 1 : 0;
            // Every lit segment lies in the half nearest the top (or the right end).
            if (isLit)
            {
                EXPECT_TRUE (vertical ? rect.getBottom() <= content.getCentreY() + 1.0f
                                      : rect.getX() >= content.getCentreX() - 1.0f);
            }
        }
        // Integer division: an odd count would light one segment fewer than half.
        EXPECT_EQ (litCount, layout.count / 2);
        // No peak line in this mode: nothing but rounded rectangles is filled.
        EXPECT_TRUE (quendle::testing::ofKind (ops, OpKind::fillRect).empty());
    }

    const auto content = juce::Rectangle<float> (10.0f, 20.0f, 100.0f, 8.0f);
    // 10 segments on a 10 px pitch with 7.8 px thickness. Counted from the right, segment 0 starts
    // at 10 + 100 - 10 = 100.
    const BarMeter::SegmentLayout layout { 10, 10.0f, 2.2f, 7.8f };
    EXPECT_TRUE (rectsNear (BarMeter::segmentRect (content, layout, 0, false, true), juce::Rectangle<float> (100.0f, 20.0f, 7.8f, 8.0f)));
    EXPECT_TRUE (rectsNear (BarMeter::segmentRect (content, layout, 0, false, false), juce::Rectangle<float> (10.0f, 20.0f, 7.8f, 8.0f)));
}

// After a tick at -27 and one at -60, the held peak stays at -27, which is 33 / 66, half the
// range. The peak line is a 2 px fill centred there. A peak at -59.5 is 0.76 % of the range, below
// the one percent needed for a line.
TEST (BarMeterPaint, ThePeakLineMarksTheHeldPeakAboveOnePercent)
{
    MeterRig rig;
    rig.meter.setShowClipLed (false);
    rig.meter.setSize (9, 256);
    rig.tickAt (-27.0f); // peak at half the range
    rig.tickAt (-60.0f);
    const auto content = contentOf ({ 0.0f, 0.0f, 9.0f, 256.0f }, false, true);
    auto rects = quendle::testing::ofKind (recordPaint (rig.meter), OpKind::fillRect);
    ASSERT_EQ (rects.size(), 1u);
    EXPECT_EQ (rects[0].colour, juce::Colours::white.withAlpha (0.85f));
    EXPECT_NEAR (rects[0].rect.getY(), content.getBottom() - 0.5f * content.getHeight() - 1.0f, 1.0e-3f);
    EXPECT_EQ (rects[0].rect.getHeight(), 2.0f);

    MeterRig bottom;
    bottom.meter.setSize (9, 256);
    bottom.tickAt (-59.5f); // 0.76 % of the range
    EXPECT_TRUE (quendle::testing::ofKind (recordPaint (bottom.meter), OpKind::fillRect).empty());
}

// A continuous bar draws the whole content as a track at 0.08 opacity, using a four-stop gradient
// that runs from the bottom to the top. Over it a fully opaque fill covers the lit lower half: -30
// is half of -60..0.
TEST (BarMeterPaint, ContinuousBarFillsWithTheLevelGradient)
{
    MeterRig rig (-60.0f, 0.0f);
    rig.meter.setContinuous (true);
    rig.meter.setShowClipLed (false);
    rig.meter.setRaised (true);
    rig.meter.setSize (9, 256);
    rig.tickAt (-30.0f);
    const auto theme = Theme::midnight();
    const auto ops = recordPaint (rig.meter);
    const auto content = contentOf ({ 0.0f, 0.0f, 9.0f, 256.0f }, false, true);

    const auto track = fillsOfRoundedRect (ops, content, 1.5f);
    ASSERT_EQ (track.size(), 1u);
    ASSERT_TRUE (track[0].hasGradient());
    EXPECT_NEAR (track[0].opacity, 0.08f, 1.0e-6f);
    const auto& gradient = *track[0].fill.gradient;
    ASSERT_EQ (gradient.getNumColours(), 4);
    EXPECT_EQ (gradient.point1, juce::Point<float> (content.getX(), content.getBottom()));
    EXPECT_EQ (gradient.point2, content.getTopLeft());
    // The stops sit 70 % and 90 % up the bar, the positions the stops test gives for warn -18 and
    // hot -6 on this range.
    EXPECT_NEAR (gradient.getColourPosition (1), 0.7, 1.0e-6);
    EXPECT_EQ (gradient.getColour (1), theme.meterNormal);
    EXPECT_NEAR (gradient.getColourPosition (2), 0.9, 1.0e-6);
    EXPECT_EQ (gradient.getColour (2), theme.meterWarn);
    EXPECT_EQ (gradient.getColour (3), theme.meterHot);

    const auto lit = fillsOfRoundedRect (ops, content.withTop (content.getY() + 0.5f * content.getHeight()), 1.5f);
    ASSERT_EQ (lit.size(), 1u);
    EXPECT_TRUE (lit[0].hasGradient());
    EXPECT_EQ (lit[0].opacity, 1.0f);
}

// 5 dB of gain reduction on 0..20 fills the top quarter in the warn colour.
TEST (BarMeterPaint, ContinuousGainReductionFillsFromTheTopInTheWarnColour)
{
    MeterRig rig (0.0f, 20.0f);
    rig.meter.setContinuous (true);
    rig.meter.setMode (1);
    rig.meter.setShowClipLed (false);
    rig.meter.setSize (9, 256);
    rig.tickAt (5.0f);
    const auto content = contentOf ({ 0.0f, 0.0f, 9.0f, 256.0f }, false, true);
    const auto lit = fillsOfRoundedRect (recordPaint (rig.meter), content.withHeight (0.25f * content.getHeight()), 1.5f);
    ASSERT_EQ (lit.size(), 1u);
    EXPECT_EQ (lit[0].colour, Theme::midnight().meterWarn);
}

// Below clip (-6 dB) the lamp is unlit: a raised well shows the well colour at full diameter, and
// a dark well a faint core at 1.4 times the radius. After +0.5 dB latches the clip, both show the
// hot colour.
TEST (BarMeterPaint, TheClipLampLightsOnlyWhenLatched)
{
    for (const auto raised : { false, true })
    {
        SCOPED_TRACE (raised ? "raised" : "dark well");
        MeterRig rig;
        rig.meter.setRaised (raised);
        rig.meter.setSize (9, 256);
        const auto areas = BarMeter::areasFor ({ 0.0f, 0.0f, 9.0f, 256.0f }, true, 0.55f, true);
        const auto hot = Theme::midnight().meterHot;
        const auto lamp = [&] (float diameter)
        { return quendle::testing::ellipsePath (juce::Rectangle<float> (diameter, diameter).withCentre (areas.lampCentre)); };
        // Returns a default Colour when no fill has the lamp's shape, so the comparison then
        // fails.
        const auto lampFill = [&] (const Ops& ops, float diameter)
        {
            for (const auto& op : ops)
                if (op.kind == OpKind::fillPath && fillsPath (op, lamp (diameter)))
                    return op.colour;
            return juce::Colour();
        };

        rig.tickAt (-6.0f);
        auto ops = recordPaint (rig.meter);
        if (raised)
            EXPECT_EQ (lampFill (ops, 2.0f * areas.lampRadius), Theme::midnight().meterWell);
        else
            EXPECT_EQ (lampFill (ops, 1.4f * areas.lampRadius), hot.withAlpha (0.16f));

        rig.tickAt (0.5f);
        ops = recordPaint (rig.meter);
        if (raised)
            EXPECT_EQ (lampFill (ops, 2.0f * areas.lampRadius), hot);
        else
            EXPECT_EQ (lampFill (ops, 2.0f * areas.lampRadius), hot.withAlpha (0.5f)); // the glow's core
    }
}

//==============================================================================
TEST (BarMeterBallistics, TheFirstTickAfterSetSourceRisesFromTheBottom)
{
    // Before the first tick both readings sit at the range floor. The first tick jumps straight to
    // the reading with no rise time.
    MeterRig rig;
    rig.level = -12.0f;
    EXPECT_EQ (rig.meter.getDisplayedDb(), -60.0f);
    EXPECT_EQ (rig.meter.getPeakHoldDb(), -60.0f);
    rig.tick();
    EXPECT_EQ (rig.meter.getDisplayedDb(), -12.0f);
    EXPECT_EQ (rig.meter.getPeakHoldDb(), -12.0f);
}

// After 0 dB the bar falls one step per tick while the peak holds for 45 ticks. The peak then
// falls at the same rate, and 200 more ticks leave both at the -60 floor.
TEST (BarMeterBallistics, TheBarFallsTwentyDbPerSecondAndThePeakHoldsFortyFiveTicks)
{
    MeterRig rig;
    rig.tickAt (0.0f);
    rig.level = -60.0f;
    for (int tick = 1; tick <= 45; ++tick)
    {
        rig.tick();
        ASSERT_NEAR (rig.meter.getDisplayedDb(), -kStepDb * (float) tick, 1.0e-4f) << "tick " << tick;
        ASSERT_EQ (rig.meter.getPeakHoldDb(), 0.0f) << "tick " << tick;
    }
    rig.tick();
    EXPECT_NEAR (rig.meter.getPeakHoldDb(), -kStepDb, 1.0e-5f);
    rig.tick();
    EXPECT_NEAR (rig.meter.getPeakHoldDb(), -2.0f * kStepDb, 1.0e-5f);

    rig.tick (200);
    EXPECT_EQ (rig.meter.getPeakHoldDb(), -60.0f);
    EXPECT_EQ (rig.meter.getDisplayedDb(), -60.0f);
}

// -10 dB arrives 30 ticks after the -20 peak, so it replaces the peak and restarts the 45-tick
// hold.
TEST (BarMeterBallistics, ANewHigherReadingRestartsTheHold)
{
    MeterRig rig;
    rig.tickAt (-20.0f);
    rig.tickAt (-40.0f, 30);
    rig.tickAt (-10.0f);
    rig.tickAt (-40.0f, 45);
    EXPECT_EQ (rig.meter.getPeakHoldDb(), -10.0f);
    rig.tick();
    EXPECT_NEAR (rig.meter.getPeakHoldDb(), -10.0f - kStepDb, 1.0e-5f);
}

// The secondary reading starts at -100 and moves 10.516 % of the way toward the new value each
// tick, which is 1 - exp(-1 / 9). That is a 300 ms time constant at thirty ticks a second. After
// 101 ticks it is within 0.01 of 0.
TEST (BarMeterBallistics, TheSecondaryReadingIsSmoothedOverThreeHundredMilliseconds)
{
    std::atomic<float> level { -20.0f };
    std::atomic<float> secondary { 0.0f };
    BarMeter meter;
    meter.setSource (&level, &secondary);
    meter.timerCallback();
    EXPECT_NEAR (meter.getSmoothedSecondaryDb(), -100.0f + 100.0f * 0.10516071f, 1.0e-4f);
    for (int i = 0; i < 100; ++i)
        meter.timerCallback();
    EXPECT_NEAR (meter.getSmoothedSecondaryDb(), 0.0f, 0.01f);
}

// The clip latches only above 0 dB. It survives 100 quiet ticks and is cleared by a mouse press on
// the meter.
TEST (BarMeterBallistics, ALevelMeterLatchesClipUntilAMousePress)
{
    MeterRig rig;
    rig.meter.setSize (9, 256);
    rig.tickAt (0.0f);
    EXPECT_FALSE (rig.meter.isClipped()); // 0 dB is not above the clip level
    rig.tickAt (0.1f);
    EXPECT_TRUE (rig.meter.isClipped());
    rig.tickAt (-40.0f, 100);
    EXPECT_TRUE (rig.meter.isClipped());

    quendle::testing::pressMouse (rig.meter, { 4.0f, 100.0f });
    EXPECT_FALSE (rig.meter.isClipped());
    rig.tick (10);
    EXPECT_FALSE (rig.meter.isClipped());
}

// Mode 1 never latches, even at 18 of a 0..20 range or at infinity.
TEST (BarMeterBallistics, AGainReductionMeterNeverLatchesClip)
{
    MeterRig rig (0.0f, 20.0f);
    rig.meter.setMode (1);
    rig.tickAt (18.0f);
    rig.tickAt (kInf);
    EXPECT_FALSE (rig.meter.isClipped());
}

// A meter with no source never moves from its initial -100. Dropping the source after a reading
// leaves both readings at the -60 floor after 60 ticks.
TEST (BarMeterBallistics, WithoutASourceTheReadingsStayPut)
{
    BarMeter meter;
    meter.timerCallback();
    EXPECT_EQ (meter.getDisplayedDb(), -100.0f);
    EXPECT_EQ (meter.getPeakHoldDb(), -100.0f);

    MeterRig rig;
    rig.tickAt (-10.0f);
    rig.meter.setSource (nullptr);
    rig.tick (60);
    EXPECT_EQ (rig.meter.getDisplayedDb(), -60.0f);
    EXPECT_EQ (rig.meter.getPeakHoldDb(), -60.0f);
}

//==============================================================================
TEST (BarMeterBadInput, OnlyNonFiniteReadingsAreReplacedAndFiniteOnesKeepTheBallistics)
{
    // One tick of a reading on a -60..+6 meter, then the source drops to -60: the bar, the clip latch,
    // and for how many ticks after the drop the peak line still sits at the top of the scale (counted
    // up to 300).
    struct Case
    {
        const char* name;
        float reading, displayed;
        bool clips;
        int peakTicksAtTop;
    };
    // NaN and -inf act as the floor and +inf as the top of the scale, while finite readings are
    // shown as given, even past the scale. +18 holds 45 ticks, then its 12 dB above the top take
    // 18 ticks at 0.667 dB each to reach it: 63. A float as large as 1e30 does not change by 0.667
    // when the step is taken, so the loop reaches its 300 cap.
    const Case cases[] = {
        { "NaN", kNaN, -60.0f, false, 0 },
        { "+inf", kInf, 6.0f, true, 45 },
        { "-inf", -kInf, -60.0f, false, 0 },
        { "top", 6.0f, 6.0f, true, 45 },
        { "+18, 12 dB above the top", 18.0f, 18.0f, true, 63 },
        { "+1e30", 1.0e30f, 1.0e30f, true, 300 }, // falls 20 dB/s, which a float this large does not show
        { "-1e30", -1.0e30f, -60.0f - kStepDb, false, 0 }, // released from the floor like any fall
        { "-80, below the floor", -80.0f, -60.0f - kStepDb, false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MeterRig rig;
        rig.meter.setSize (9, 256);
        rig.tickAt (c.reading);
        EXPECT_EQ (rig.meter.getDisplayedDb(), c.displayed);
        EXPECT_EQ (rig.meter.isClipped(), c.clips);
        EXPECT_TRUE (allDrawingsSaneWithin (recordPaint (rig.meter), { 0.0f, 0.0f, 9.0f, 256.0f }));

        // The bar falls back from the reading like from any other, at once.
        rig.tickAt (-60.0f);
        // The first tick after the drop is one fall step, or the floor if that step would pass it.
        EXPECT_EQ (rig.meter.getDisplayedDb(), std::max (-60.0f, c.displayed - kStepDb));

        // fractionOf clamps at the top of the scale, so any peak at or above 6 dB counts.
        const auto peakAtTop = [&rig]
        { return BarMeter::fractionOf (rig.meter.getPeakHoldDb(), -60.0f, 6.0f) == 1.0f; };
        // The tick right after the drop counts first, then up to 299 more while the peak stays at
        // the top.
        int ticksAtTop = peakAtTop() ? 1 : 0;
        for (int tick = 1; tick < 300 && peakAtTop(); ++tick)
        {
            rig.tick();
            ticksAtTop += peakAtTop() ? 1 : 0;
        }
        EXPECT_EQ (ticksAtTop, c.peakTicksAtTop);
        EXPECT_TRUE (std::isfinite (rig.meter.getPeakHoldDb()));
        EXPECT_TRUE (allDrawingsSaneWithin (recordPaint (rig.meter), { 0.0f, 0.0f, 9.0f, 256.0f }));
    }
}

// The smoothed secondary reading must stay finite through NaN, infinite and largest-float
// readings. It must also recover from them.
TEST (BarMeterBadInput, TheSmoothedSecondaryReadingSurvivesAnyReadingAndSettlesBack)
{
    constexpr float kLargest = std::numeric_limits<float>::max();
    const float sequences[][3] = {
        { kNaN, kNaN, kNaN },
        { kInf, -kInf, kInf },
        { kLargest, -kLargest, kLargest }, // differences past the largest float
        { -kLargest, kLargest, -kLargest },
    };
    for (const auto& sequence : sequences)
    {
        SCOPED_TRACE (juce::String (sequence[0]) + ", " + juce::String (sequence[1]) + ", "
                      + juce::String (sequence[2]));
        std::atomic<float> level { -20.0f };
        std::atomic<float> secondary { -20.0f };
        BarMeter meter;
        meter.setSource (&level, &secondary);
        for (const auto reading : sequence)
            for (int tick = 0; tick < 5; ++tick)
            {
                secondary = reading;
                meter.timerCallback();
                ASSERT_TRUE (std::isfinite (meter.getSmoothedSecondaryDb()));
            }

        // 0.895 per tick brings even the largest float back within a hundredth of a dB in 1000 ticks.
        secondary = -20.0f;
        for (int tick = 0; tick < 1000; ++tick)
            meter.timerCallback();
        EXPECT_NEAR (meter.getSmoothedSecondaryDb(), -20.0f, 0.01f);
    }
}

// Inverted, empty, NaN and infinite ranges, and NaN, negative and huge lamp shares, must each
// still draw only finite shapes inside the bounds. This holds in both bar styles.
TEST (BarMeterBadInput, BrokenSettingsDrawASanePicture)
{
    struct Case
    {
        const char* name;
        float minDb, maxDb, ledFraction;
    };
    const Case cases[] = {
        { "inverted range", 6.0f, -60.0f, 0.55f },
        { "empty range", 0.0f, 0.0f, 0.55f },
        { "NaN range", kNaN, kNaN, 0.55f },
        { "infinite range", -kInf, kInf, 0.55f },
        { "NaN lamp share", -60.0f, 6.0f, kNaN },
        { "negative lamp share", -60.0f, 6.0f, -3.0f },
        { "huge lamp share", -60.0f, 6.0f, 1.0e9f },
    };
    for (const auto& c : cases)
        for (const auto continuous : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (continuous ? " continuous" : " segmented"));
            MeterRig rig (c.minDb, c.maxDb);
            rig.meter.setLedAreaFraction (c.ledFraction);
            rig.meter.setContinuous (continuous);
            rig.meter.setSize (9, 256);
            rig.tickAt (-10.0f, 3);
            EXPECT_TRUE (allDrawingsSaneWithin (recordPaint (rig.meter), { 0.0f, 0.0f, 9.0f, 256.0f }));
        }
}

TEST (BarMeterBadInput, EmptyOrNegativeSizesDrawNothingAndTinyOnesStayInside)
{
    struct Case
    {
        int width, height;
    };
    // Sizes that are zero or negative in either dimension draw nothing.
    for (const auto& c : { Case { 0, 0 }, Case { 0, 256 }, Case { 9, 0 }, Case { -5, -40 } })
    {
        MeterRig rig;
        rig.meter.setSize (c.width, c.height);
        rig.tickAt (3.0f);
        EXPECT_TRUE (drawingsOf (recordPaint (rig.meter)).empty()) << c.width << " x " << c.height;
    }
    for (const auto& c : { Case { 1, 1 }, Case { 3, 5 }, Case { 2, 300 }, Case { 300, 2 } })
        for (const auto orientation : { 0, 1 })
        {
            MeterRig rig;
            rig.meter.setOrientation (orientation);
            rig.meter.setSize (c.width, c.height);
            rig.tickAt (3.0f);
            // The content inset is at least 2 pixels, so on a bar under 4 pixels the segments sit
            // just past its far edge, where the component's clip hides them.
            EXPECT_TRUE (allDrawingsSaneWithin (recordPaint (rig.meter), rig.meter.getLocalBounds().toFloat(), 4.0f))
                << c.width << " x " << c.height;
        }
}

//==============================================================================
namespace
{
/** A meter on a brushed panel, as a window shows it: the panel paints under the meter, and its
    texture shows wherever a repaint of the meter got the panel's pixels wrong. */
struct MeterOnPanel : juce::Component
{
    // The component paints a textured panel background, and the meter is its child. level and
    // secondary are the sources setUp hands to the meter.
    std::atomic<float> level { -100.0f };
    std::atomic<float> secondary { -100.0f };
    BarMeter meter;

    void paint (juce::Graphics& g) override
    {
        quilm::PanelBackground::paintInto (g, getLocalBounds().toFloat(), Theme::midnight(), 3u, { 20.0f });
    }
};

// One meter configuration. The flags and values go straight to the matching BarMeter setters in
// setUp.
struct MeterSetup
{
    const char* name;
    int mode, orientation;
    bool continuous, raised, softWell, lamp;
    float ledFraction, minDb, maxDb;
    juce::Rectangle<int> bounds; // inside a 240 x 290 panel
    bool withSecondary;
};

// The editor's meters, and the other looks each orientation can take.
const MeterSetup kMeterSetups[] = {
    { "gain reduction column as in the editor", 1, 0, false, true, true, false, 0.55f, 0.0f, 20.0f, { 13, 9, 9, 256 }, false },
    { "DRY column as in the editor", 0, 0, false, true, true, true, 0.55f, -60.0f, 6.0f, { 31, 17, 9, 256 }, false },
    { "stereo bar as in the editor", 0, 0, true, true, true, true, 0.22f, -60.0f, 0.0f, { 47, 21, 70, 233 }, false },
    { "dark well with a secondary reading", 0, 0, false, false, false, true, 0.55f, -60.0f, 6.0f, { 130, 12, 14, 210 }, true },
    { "continuous bar in a dark well", 0, 0, true, false, false, true, 0.3f, -60.0f, 6.0f, { 160, 30, 20, 200 }, false },
    { "continuous gain reduction, plain raised well", 1, 0, true, true, false, false, 0.55f, 0.0f, 20.0f, { 190, 8, 11, 180 }, false },
    { "horizontal segments with a lamp", 0, 1, false, false, false, true, 0.55f, -60.0f, 6.0f, { 7, 268, 200, 14 }, true },
    { "horizontal continuous gain reduction", 1, 1, true, true, true, false, 0.55f, 0.0f, 20.0f, { 20, 250, 180, 10 }, false },
};

// The panel is sized before the meter's bounds are set, so the meter lands inside a 240 x 290
// parent. A secondary source is given only when the setup asks for one.
void setUp (MeterOnPanel& panel, const MeterSetup& setup)
{
    auto& meter = panel.meter;
    meter.setMode (setup.mode);
    meter.setOrientation (setup.orientation);
    meter.setContinuous (setup.continuous);
    meter.setRaised (setup.raised);
    meter.setSoftWell (setup.softWell);
    meter.setShowClipLed (setup.lamp);
    meter.setLedAreaFraction (setup.ledFraction);
    meter.setRange (setup.minDb, setup.maxDb);
    meter.setTheme (Theme::midnight());
    meter.setSource (&panel.level, setup.withSecondary ? &panel.secondary : nullptr);
    panel.addAndMakeVisible (meter);
    panel.setSize (240, 290);
    meter.setBounds (setup.bounds);
}

/** Readings a programme gives a meter: rises, releases, holds, jumps over the top, and a press on the
    meter now and then to clear its clip lamp. */
struct Step
{
    float db;
    bool press;
};

// Seed 17 makes the 240 steps the same on every run. About 12 % are jumps, 38 % falls of up to 2
// dB, 25 % rises of up to 0.4 dB, and the rest holds. Readings stay between 5 dB under the floor
// and 3 dB over the top. A press comes on ticks 96 and 193.
std::vector<Step> programme (float minDb, float maxDb)
{
    juce::Random random (17);
    std::vector<Step> steps;
    auto db = minDb;
    for (int tick = 0; tick < 240; ++tick)
    {
        const auto roll = random.nextFloat();
        if (roll < 0.12f)
            db = minDb + random.nextFloat() * (maxDb - minDb + 3.0f); // a jump, sometimes past the top
        else if (roll < 0.5f)
            db -= random.nextFloat() * 2.0f;
        else if (roll < 0.75f)
            db += random.nextFloat() * 0.4f;
        // otherwise it holds
        db = juce::jlimit (minDb - 5.0f, maxDb + 3.0f, db);
        steps.push_back ({ db, tick % 97 == 96 });
    }
    return steps;
}
} // namespace

// After one full render, each tick repaints only the region the meter marked dirty into the same
// image. That image must match a fresh full render, so a dirty region that misses changed pixels
// leaves stale ones and fails.
TEST (BarMeterFrames, EveryFrameATickRepaintsEqualsAWholeRepaint)
{
    for (const auto& setup : kMeterSetups)
    {
        SCOPED_TRACE (setup.name);
        MeterOnPanel panel;
        setUp (panel, setup);
        quendle::testing::RepaintRecorder recorder (panel);
        auto screen = quendle::testing::renderComponent (panel);
        // Throws away the dirty regions from setup so only tick repaints are counted.
        recorder.takeRegion();

        int tick = 0;
        for (const auto& step : programme (setup.minDb, setup.maxDb))
        {
            panel.level = step.db;
            // The secondary reading trails the level by 4 dB. setUp wires it only where
            // withSecondary is true.
            panel.secondary = step.db - 4.0f;
            if (step.press)
                quendle::testing::pressMouse (panel.meter, { 2.0f, 2.0f });
            panel.meter.timerCallback();
            recorder.repaintInto (screen);
            ASSERT_TRUE (quendle::testing::samePixels (screen, quendle::testing::renderComponent (panel)))
                << "tick " << tick << ", " << step.db << " dB";
            ++tick;
        }
    }
}

// After a held reading settles, a tick marks nothing dirty. One change of reading marks a region
// no taller than the case allows, and it stays inside the meter's bounds.
TEST (BarMeterFrames, ATickRepaintsOnlyWhatItsReadingsChangedAndNothingWhenTheyHold)
{
    struct Case
    {
        const char* name;
        size_t setup;
        float fromDb, toDb;
        int highest; // rows a tick from fromDb to toDb may repaint
    };
    // A 9 x 256 column has 34 segments of 7.2 rows: a tick that lights one more repaints about one.
    // A continuous bar repaints the rows its end moved over (3.3 per dB on the 233-row stereo bar)
    // and its rounded corners on either side.
    const Case cases[] = {
        { "gain reduction, one segment more", 0, 5.0f, 5.6f, 12 },
        { "gain reduction, five segments more", 0, 5.0f, 8.0f, 40 },
        { "DRY column, one segment more", 1, -30.0f, -28.0f, 12 },
        { "stereo bar, one dB up", 2, -30.0f, -29.0f, 20 },
        { "continuous gain reduction, one dB more", 5, 6.0f, 7.0f, 26 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MeterOnPanel panel;
        setUp (panel, kMeterSetups[c.setup]);
        quendle::testing::RepaintRecorder recorder (panel);

        // A held reading: once the peak line has fallen to the bar, nothing more changes.
        panel.level = c.fromDb;
        // Sixty ticks outlast the 45-tick peak hold, so the held peak has come down to the bar.
        for (int tick = 0; tick < 60; ++tick)
            panel.meter.timerCallback();
        recorder.takeRegion();
        panel.meter.timerCallback();
        EXPECT_TRUE (recorder.takeRegion().isEmpty());

        panel.level = c.toDb;
        panel.meter.timerCallback();
        // Only the height is limited, since the region always spans the meter's narrow width.
        const auto region = recorder.takeRegion().getBounds();
        EXPECT_FALSE (region.isEmpty());
        EXPECT_LE (region.getHeight(), c.highest) << region.toString();
        EXPECT_TRUE (panel.meter.getBounds().contains (region)) << region.toString();
    }
}
