/*
 * Tests StereoBarMeter, which holds a left and a right bar around a scale column, with caption
 * text under each bar. Static helpers compute the layout, the scale's vertical span and each
 * mark's rect. Painting is recorded through recordPaint and read back as text runs and gradient
 * fills. Settings made on the meter are checked on both bars, and each bar polls its own level
 * source when its timerCallback runs.
 */
#include "widgets/StereoBarMeter.h"

#include "support/MeterSetups.h"
#include "support/MouseEvents.h"
#include "support/RecordingGraphicsContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

using quendle::testing::recordPaint;
using quendle::testing::textRuns;
using quilm::StereoBarMeter;
using quilm::Theme;

namespace
{
// Collects the text of each run, in painting order.
std::vector<juce::String> textsOf (const quendle::testing::Ops& ops)
{
    std::vector<juce::String> texts;
    for (const auto& run : textRuns (ops))
        texts.push_back (run.text);
    return texts;
}
} // namespace

// The cases expect the scale column to take a quarter of the width, but at least 22 pixels. The
// bars split the rest, and the right bar gets the odd pixel. At 188 wide, the column is 47, so the
// left bar gets 70 of the remaining 141 and the right bar gets 71. At 80 wide, a quarter is 20, so
// the column is 22 and each bar gets 29. Captions take up to 13 pixels at the bottom.
TEST (StereoBarMeterLayout, BarsShareWhatTheScaleColumnLeaves)
{
    struct Case
    {
        int width, height, left, scale, right;
    };
    const Case cases[] = {
        { 188, 246, 70, 47, 71 },
        { 100, 246, 37, 25, 38 },
        { 80, 100, 29, 22, 29 }, // the column keeps its 22-pixel minimum
        { 22, 100, 0, 22, 0 },
        { 10, 100, 0, 10, 0 }, // narrower than the column: the bars get nothing
        { 0, 0, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto layout = StereoBarMeter::layoutFor ({ 0, 0, c.width, c.height });
        EXPECT_EQ (layout.left.getWidth(), c.left);
        EXPECT_EQ (layout.scale.getWidth(), c.scale);
        EXPECT_EQ (layout.right.getWidth(), c.right);
        EXPECT_EQ (layout.left.getX(), 0);
        EXPECT_EQ (layout.scale.getX(), c.left);
        EXPECT_EQ (layout.right.getRight(), c.width);
        EXPECT_EQ (layout.captions.getHeight(), std::min (13, c.height));
        EXPECT_EQ (layout.left.getHeight(), std::max (0, c.height - 13));
    }

    // At 188 by 246, the bars are 246 - 13 = 233 tall. The right bar starts at 70 + 47 = 117.
    StereoBarMeter meter;
    meter.setSize (188, 246);
    EXPECT_EQ (meter.left.getBounds(), juce::Rectangle<int> (0, 0, 70, 233));
    EXPECT_EQ (meter.right.getBounds(), juce::Rectangle<int> (117, 0, 71, 233));
}

TEST (StereoBarMeterPaint, ScaleMarksShowOnlyInsideTheRange)
{
    struct Case
    {
        float minDb, maxDb;
        std::vector<juce::String> marks;
    };
    // Marks come from the fixed set 0, -3, -6, -10, -20, -40 and -60, in that order. A range
    // reaching +6 adds none, and -30 to -5 keeps only the three marks inside it.
    const Case cases[] = {
        { -60.0f, 0.0f, { "0", "-3", "-6", "-10", "-20", "-40", "-60" } },
        { -60.0f, 6.0f, { "0", "-3", "-6", "-10", "-20", "-40", "-60" } },
        { -30.0f, -5.0f, { "-6", "-10", "-20" } },
        { 0.0f, 0.0f, { "0" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.minDb) + " .. " + juce::String (c.maxDb));
        StereoBarMeter meter;
        meter.setRange (c.minDb, c.maxDb);
        // Empty captions leave the scale marks as the only text runs.
        meter.setCaptions ({}, {});
        meter.setSize (188, 246);
        EXPECT_EQ (textsOf (recordPaint (meter)), c.marks);
    }
}

TEST (StereoBarMeterPaint, MarksSitOnTheLeftBarsSpanAndCaptionsUnderEachBar)
{
    StereoBarMeter meter;
    quendle::testing::setUpAsEditorStereoMeter (meter, Theme::flatCream());
    meter.setSize (188, 246);

    // The left bar's content: below the 0.22 x 70 = 15.4 lamp, the bar of 217.6 inset 0.3 x 21.76 at each end.
    const auto span = StereoBarMeter::scaleSpanFor (meter.left.getBounds(), true, 0.22f);
    // The lamp takes 0.22 × 70 = 15.4 and the bar is 233 - 15.4 = 217.6 tall, so the inset is 0.3
    // × 21.76 = 6.528 at each end.
    EXPECT_NEAR (span.getStart(), 15.4f + 6.528f, 1.0e-4f);
    EXPECT_NEAR (span.getEnd(), 233.0f - 6.528f, 1.0e-4f);
    const auto bounds = juce::Rectangle<float> (0.0f, 0.0f, 188.0f, 246.0f);
    const auto zero = StereoBarMeter::markRectFor (0.0f, -60.0f, 0.0f, span, bounds);
    ASSERT_TRUE (zero.has_value());
    // Marks are 28 by 10 rects starting at x = 80, centred at 94, and vertically centred on their
    // level's place in the span. A level of 3 dB, above the range's top of 0, gets no rect.
    EXPECT_EQ (zero->getX(), 80.0f);
    EXPECT_NEAR (zero->getY(), span.getStart() - 5.0f, 1.0e-4f);
    EXPECT_EQ (zero->getWidth(), 28.0f);
    EXPECT_EQ (zero->getHeight(), 10.0f);
    const auto bottom = StereoBarMeter::markRectFor (-60.0f, -60.0f, 0.0f, span, bounds);
    ASSERT_TRUE (bottom.has_value());
    EXPECT_NEAR (bottom->getY(), 233.0f - 6.528f - 5.0f, 1.0e-4f);
    EXPECT_FALSE (StereoBarMeter::markRectFor (3.0f, -60.0f, 0.0f, span, bounds).has_value());

    const auto theme = Theme::flatCream();
    const auto runs = textRuns (recordPaint (meter));
    std::vector<juce::String> marks;
    std::vector<quendle::testing::TextRun> captions;
    for (const auto& run : runs)
    {
        // "IN" and "OUT" come from setUpAsEditorStereoMeter. Every other run is a scale mark.
        if (run.text == "IN" || run.text == "OUT")
            captions.push_back (run);
        else
            marks.push_back (run.text);
    }
    // The range -60 to 0 keeps all seven marks.
    ASSERT_EQ (marks.size(), 7u);
    for (const auto& run : runs)
        if (run.text == "0")
        {
            EXPECT_EQ (run.colour, theme.textDim);
            EXPECT_NEAR (run.bounds.getCentreX(), 94.0f, 1.0f);
            EXPECT_NEAR (run.bounds.getCentreY(), zero->getCentreY(), 1.5f);
            EXPECT_TRUE (run.font.isBold());
            EXPECT_EQ (run.font.getHeight(), 9.0f);
        }

    // Each caption is printed twice: the light emboss one pixel down, then the face.
    ASSERT_EQ (captions.size(), 4u);
    // The emboss comes before the face, so indices 1 and 3 are the face runs.
    EXPECT_EQ (captions[0].text, "IN");
    EXPECT_EQ (captions[0].colour, juce::Colours::white.withAlpha (0.35f));
    EXPECT_EQ (captions[1].text, "IN");
    EXPECT_EQ (captions[1].colour, theme.text);
    // "IN" is centred on the left bar's 70 pixels, at 35. "OUT" is centred on the right bar, at
    // 117 + 71 / 2.
    EXPECT_NEAR (captions[1].bounds.getCentreX(), 35.0f, 1.0f);
    EXPECT_EQ (captions[3].text, "OUT");
    EXPECT_NEAR (captions[3].bounds.getCentreX(), 117.0f + 35.5f, 1.0f);
    EXPECT_GT (captions[3].bounds.getY(), 233.0f);
}

// Three sizes and seven levels: each mark's centre must match, within half a pixel, the height to
// which both bars light at that level.
TEST (StereoBarMeterPaint, EachMarkSitsWhereTheBarsLightToAtItsLevel)
{
    const juce::Point<int> sizes[] = { { 188, 246 }, { 188, 300 }, { 120, 200 } };
    const auto theme = Theme::flatCream();
    for (const auto size : sizes)
        for (const auto db : { 0, -3, -6, -10, -20, -40, -60 })
        {
            SCOPED_TRACE (size.toString() + " at " + juce::String (db) + " dB");
            // Both bars read the same source, and timerCallback polls it, so the displayed level
            // is set before painting.
            std::atomic<float> level { (float) db };
            StereoBarMeter meter;
            quendle::testing::setUpAsEditorStereoMeter (meter, theme);
            meter.setSize (size.x, size.y);
            meter.left.setSource (&level);
            meter.right.setSource (&level);
            meter.left.timerCallback();
            meter.right.timerCallback();

            const auto ops = recordPaint (meter);
            const auto& runs = textRuns (ops);
            const auto mark = std::find_if (runs.begin(), runs.end(),
                                            [db] (const auto& run) { return run.text == juce::String (db); });
            ASSERT_NE (mark, runs.end());

            // The lit part of each bar is the one fill in the level gradient at full opacity; its top
            // is the height the bar lights to. At the floor nothing is lit and the track's bottom is.
            const auto inLevelGradient = [&theme] (const quendle::testing::RecordedOp& op)
            { return op.hasGradient() && op.fill.gradient->getColour (0) == theme.meterNormal; };
            // Only fills inside the bar's own horizontal span count. The last matching fill in
            // drawing order decides litTo.
            for (const auto* bar : { &meter.left, &meter.right })
            {
                float litTo = -1.0f;
                for (const auto& op : quendle::testing::drawingsOf (ops))
                {
                    const auto drawn = op.deviceBounds();
                    if (! inLevelGradient (op) || drawn.getX() < (float) bar->getX()
                        || drawn.getRight() > (float) bar->getRight())
                        continue;
                    if (op.opacity == 1.0f && ! drawn.isEmpty())
                        litTo = drawn.getY();
                    else if (op.opacity < 1.0f && db == -60)
                        litTo = drawn.getBottom();
                }
                // A litTo still at -1 means no matching fill was found for this bar.
                ASSERT_GE (litTo, 0.0f) << "bar at " << bar->getX();
                EXPECT_NEAR (mark->bounds.getCentreY(), litTo, 0.5f) << "bar at " << bar->getX();
            }
        }
}

// The range, LED fraction and clip LED reach both bars. Before any poll, each bar shows the
// range's floor of -60. An output of 1 dB is above the 0 dB top, so the right bar reports a clip.
// Pressing the mouse on the right bar clears it.
TEST (StereoBarMeterSettings, SettingsReachBothBarsAndEachPollsItsOwnSource)
{
    std::atomic<float> in { -12.0f };
    std::atomic<float> out { 1.0f };
    StereoBarMeter meter;
    meter.setRange (-60.0f, 0.0f);
    meter.setLedAreaFraction (0.22f);
    meter.setShowClipLed (false);
    meter.left.setSource (&in);
    meter.right.setSource (&out);
    for (auto* bar : { &meter.left, &meter.right })
    {
        EXPECT_EQ (bar->getDisplayedDb(), -60.0f);
        EXPECT_EQ (bar->getLedAreaFraction(), 0.22f);
        EXPECT_FALSE (bar->getShowClipLed());
    }

    meter.left.timerCallback();
    meter.right.timerCallback();
    EXPECT_EQ (meter.left.getDisplayedDb(), -12.0f);
    EXPECT_EQ (meter.right.getDisplayedDb(), 1.0f);
    EXPECT_FALSE (meter.left.isClipped());
    EXPECT_TRUE (meter.right.isClipped());

    // The meter is sized before the press, so the right bar has bounds that contain the point (30,
    // 100).
    meter.setSize (188, 246);
    quendle::testing::pressMouse (meter.right, { 30.0f, 100.0f });
    EXPECT_FALSE (meter.right.isClipped());
}
