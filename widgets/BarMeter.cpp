/*
 * Polls one or two atomic dB readings on a 30 Hz timer, runs them through instant attack, linear
 * release, a one-pole secondary smoothing, peak hold with a timed fall and a clip latch, and
 * paints the result as LED segments or one continuous bar. Each tick reduces the readings to a
 * ShownReadings value (the lit length or segment counts, the peak line and the lamp) and repaints
 * only the pixels between the previous value, kept in shown, and the new one. Every setter and
 * resize recomputes shown, so the next tick diffs against readings laid out for the current bounds
 * and settings. Painting lays out the areas with the same static helpers the diffing uses and
 * reuses the well's paths, which are rebuilt only when the bar, pixel scale or style changes.
 */
#include "widgets/BarMeter.h"

#include "widgets/Detail.h"
#include "widgets/MeterPolling.h"

#include <algorithm>
#include <cmath>

namespace quilm
{
namespace
{
constexpr int kTimerHz = kMeterPollsPerSecond;
// One tick of the 30 Hz poll in seconds; release and peak-hold time advance by exactly this much
// per tick, however long the timer actually took.
constexpr float kTickSeconds = 0.033333335f;
constexpr float kSecondarySmoothing = 0.10516071f; // one-pole of 300 ms at 30 Hz
// How long the peak line stays where it is after the displayed level last reached it, before it
// starts to fall.
constexpr float kPeakHoldSeconds = 1.5f;
constexpr float kPeakFallDbPerTick = 0.6666667f; // 20 dB/s, whatever the bar's release
constexpr float kMinimumSegments = 8.0f;
constexpr float kSegmentCorner = 1.0f;
constexpr float kContinuousCorner = 1.5f;
constexpr float kBloomAcross = 1.4f, kBloomAlong = 1.0f; // how far a lit segment's bloom reaches past it
// Fills of the dark (unraised) well and of the unraised clip lamp's housing.
const juce::Colour kDarkWell { 0xff07090c };
const juce::Colour kLampHousing { 0xff1a0c0a };

/** One step of the secondary reading's one-pole. Two finite readings further apart than the largest
    float take the step in double, where their difference cannot overflow into a reading that sticks. */
float smoothingStep (float smoothed, float reading) noexcept
{
    // Example: smoothed -100 and reading 0 give a step of 100 × 0.10516 ≈ 10.52, so the result is
    // about -89.48. Readings near ±3e38 make the float difference infinite, which is why the step
    // is redone in double.
    const auto step = (reading - smoothed) * kSecondarySmoothing;
    if (std::isfinite (step))
        return smoothed + step;
    return static_cast<float> (smoothed + (static_cast<double> (reading) - smoothed) * kSecondarySmoothing);
}

/** The glow a lit segment in a dark well spreads past its edges. */
juce::Rectangle<float> bloomAround (juce::Rectangle<float> segment, bool vertical)
{
    // Across the bar by 1.4 and along it by 1.0: a vertical 10 × 4 segment blooms to 12.8 × 6.
    return vertical ? segment.expanded (kBloomAcross, kBloomAlong) : segment.expanded (kBloomAlong, kBloomAcross);
}

} // namespace

BarMeter::BarMeter() = default;

BarMeter::~BarMeter()
{
    // Stops the polling so that no tick runs while the meter is being destroyed.
    stopTimer();
}

void BarMeter::mouseDown (const juce::MouseEvent&)
{
    // Clearing the latch alone would not repaint the lamp, and repaintAll also brings shown in
    // line with the darkened lamp.
    clipped = false;
    repaintAll();
}

void BarMeter::resized()
{
    // Segment counts and areas depend on the size, so the baseline the next tick diffs against is
    // recomputed for the new bounds.
    shown = shownReadings();
}

bool BarMeter::ShownReadings::operator== (const ShownReadings& other) const noexcept
{
    // Exact float comparison: any change in the continuous level, however small, counts as a
    // change.
    return level == other.level && litSegments == other.litSegments && brightSegments == other.brightSegments
           && peak == other.peak && clipLit == other.clipLit;
}

void BarMeter::repaintAll()
{
    shown = shownReadings();
    repaint();
}

float BarMeter::fractionOf (float db, float lowDb, float highDb)
{
    const auto span = highDb - lowDb;
    // An empty, reversed or infinite span, or a NaN reading, maps to 0. Example: on -60..6, -27 dB
    // gives 33 / 66 = 0.5; +inf gives +inf and is clamped to 1.
    if (! (span > 0.0f) || ! std::isfinite (span) || std::isnan (db))
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, (db - lowDb) / span);
}

// Only readings that are not finite are replaced: +inf would pin the bar and the peak for good and
// NaN would stick in the smoothed reading for good. A finite reading, above the scale too, takes the
// ballistics as it is.
float BarMeter::readingFrom (Source levelSource) const noexcept
{
    // Relaxed ordering is enough because only this one value is read, not anything written
    // alongside it.
    const auto v = levelSource->load (std::memory_order_relaxed);
    if (std::isfinite (v))
        return v;
    // +inf maps to the top of the range; -inf and NaN (for which v > 0 is false) map to the
    // bottom.
    return v > 0.0f ? maxDb : minDb;
}

void BarMeter::timerCallback()
{
    // Without a source the readings stay frozen, but the diff still runs, so a setting changed
    // since the last repaint is still picked up.
    if (source != nullptr)
        stepBallistics();

    // Only what the readings changed is repainted, and nothing when they changed no pixel.
    const auto now = shownReadings();
    if (now != shown)
    {
        // Repaints the area between the two states first, then records the new state as the
        // baseline for the next tick.
        repaint (changedArea (shown, now));
        shown = now;
    }
}

void BarMeter::stepBallistics()
{
    // The unreplaced reading is kept for the clip latch, so that +inf still latches the clip while
    // NaN does not.
    const auto raw = source->load (std::memory_order_relaxed);
    const auto v = readingFrom (source);
    // Instant attack. On the way down it falls at most releaseDbPerSec per second: at 20 dB/s that
    // is about 0.667 dB a tick, so from -10 toward a reading of -40 it shows -10.667, then
    // -11.333, and never goes below the reading.
    if (v >= displayedDb)
        displayedDb = v;
    else
        displayedDb = juce::jmax (displayedDb - releaseDbPerSec * kTickSeconds, v);

    // With no secondary source the smoothed secondary reading keeps whatever value it last had.
    if (secondarySource != nullptr)
        smoothedSecondaryDb = smoothingStep (smoothedSecondaryDb, readingFrom (secondarySource));

    // The >= means a level that holds steady at the peak keeps resetting the hold timer, so the
    // peak line only starts to fall once the bar has dropped below it for more than 1.5 s.
    if (displayedDb >= peakHoldDb)
    {
        peakHoldDb = displayedDb;
        holdSeconds = 0.0f;
    }
    else
    {
        holdSeconds += kTickSeconds;
        if (holdSeconds > kPeakHoldSeconds)
            peakHoldDb = juce::jmax (peakHoldDb - kPeakFallDbPerTick, minDb);
    }

    // Only in mode 0. The latch stays set until mouseDown clears it; the ballistics never clear
    // it.
    if (mode == 0 && raw > clipDb)
        clipped = true;
}

void BarMeter::setSource (Source levelSource, Source secondaryLevelSource)
{
    source = levelSource;
    secondarySource = secondaryLevelSource;
    // Both readings start at the bottom of the current range, so the bar and the peak line start
    // empty.
    displayedDb = minDb;
    peakHoldDb = minDb;
    repaintAll();
    // A later call restarts the timer at the same rate.
    startTimerHz (kTimerHz);
}

void BarMeter::setMode (int newMode)
{
    // Each setter ends with repaintAll: without it, the next tick would compare readings laid out
    // for the old settings against the new ones and repaint the wrong pixels.
    mode = newMode;
    repaintAll();
}

void BarMeter::setOrientation (int newOrientation)
{
    orientation = newOrientation;
    repaintAll();
}

void BarMeter::setContinuous (bool shouldBeContinuous)
{
    continuous = shouldBeContinuous ? 1 : 0;
    repaintAll();
}

void BarMeter::setRange (float newMinDb, float newMaxDb)
{
    // Not checked here: an empty or reversed range makes fractionOf return 0 everywhere, so the
    // bar shows empty.
    minDb = newMinDb;
    maxDb = newMaxDb;
    repaintAll();
}

void BarMeter::setThresholds (float newWarnDb, float newHotDb)
{
    warnDb = newWarnDb;
    hotDb = newHotDb;
    repaintAll();
}

void BarMeter::setShowClipLed (bool shouldShow)
{
    showClipLed = shouldShow;
    repaintAll();
}

void BarMeter::setRaised (bool shouldBeRaised)
{
    raised = shouldBeRaised;
    repaintAll();
}

void BarMeter::setSoftWell (bool shouldBeSoft)
{
    softWell = shouldBeSoft;
    repaintAll();
}

void BarMeter::setLedAreaFraction (float fraction)
{
    ledAreaFraction = fraction;
    repaintAll();
}

void BarMeter::setTheme (const Theme& newTheme)
{
    theme = newTheme;
    repaintAll();
}

BarMeter::Areas BarMeter::areasFor (juce::Rectangle<float> bounds, bool withClipLed, float ledFraction, bool vertical)
{
    Areas areas;
    areas.bar = bounds;

    // The lamp's length along the bar is the fraction times the bar's cross size, capped at the
    // whole length. Example: a vertical 20 × 200 meter at 0.55 gets an 11-pixel lamp at the top
    // and a 20 × 189 bar below it; a horizontal meter puts the lamp at the right end.
    if (withClipLed)
    {
        // A NaN or negative fraction reserves nothing rather than growing the bar past the bounds.
        const auto fraction = std::isnan (ledFraction) ? 0.0f : juce::jmax (0.0f, ledFraction);
        if (vertical)
        {
            const auto a = juce::jmin (bounds.getHeight(), fraction * bounds.getWidth());
            areas.lamp = bounds.withHeight (a);
            areas.bar = bounds.withTrimmedTop (a);
        }
        else
        {
            const auto a = juce::jmin (bounds.getWidth(), fraction * bounds.getHeight());
            areas.lamp = bounds.withLeft (bounds.getRight() - a);
            areas.bar = bounds.withWidth (bounds.getWidth() - a);
        }

        // The lens is the lamp less 30% on each side: 20 × 11 becomes 8 × 4.4, giving a radius of
        // 2.2.
        const auto lens = areas.lamp.reduced (0.3f * areas.lamp.getWidth(), 0.3f * areas.lamp.getHeight());
        areas.lampCentre = lens.getCentre();
        areas.lampRadius = 0.5f * juce::jmin (lens.getWidth(), lens.getHeight());
    }

    areas.content = contentAreaFor (areas.bar, vertical);
    return areas;
}

juce::Rectangle<float> BarMeter::contentAreaFor (juce::Rectangle<float> bar, bool vertical)
{
    // Padding is 10% of each side (at least 2 px), taken in full across the bar and at 30% along
    // it. Example: a vertical 20 × 189 bar is padded by 2 and 5.67, leaving 16 × 177.66.
    const auto fx = vertical ? 1.0f : 0.3f;
    const auto fy = vertical ? 0.3f : 1.0f;
    const auto px = juce::jmax (0.1f * bar.getWidth(), 2.0f) * fx;
    const auto py = juce::jmax (0.1f * bar.getHeight(), 2.0f) * fy;
    return { bar.getX() + px, bar.getY() + py, juce::jmax (bar.getWidth() - 2.0f * px, 0.0f),
             juce::jmax (bar.getHeight() - 2.0f * py, 0.0f) };
}

BarMeter::SegmentLayout BarMeter::segmentLayoutFor (float length, bool vertical)
{
    SegmentLayout layout;
    const auto perSegment = vertical ? 7.0f : 9.0f;
    // A segment every 7 px (vertical) or 9 px (horizontal), never fewer than 8. Example: 177.66
    // vertical gives 25 segments at a pitch of 7.106 with a gap of 1.563; a length of 40 would
    // give 5 segments, so it is raised to 8 at a pitch of 5.
    layout.count = (int) juce::jmax (kMinimumSegments, std::trunc (juce::jmax (0.0f, length) / perSegment));
    layout.pitch = juce::jmax (0.0f, length) / (float) layout.count;
    layout.gap = juce::jmax (0.22f * layout.pitch, 1.0f);
    // On a bar shorter than about ten pixels the gap would eat the whole pitch.
    layout.thickness = juce::jmax (0.0f, layout.pitch - layout.gap);
    return layout;
}

juce::Rectangle<float> BarMeter::segmentRect (juce::Rectangle<float> content, const SegmentLayout& layout, int index,
                                              bool vertical, bool gainReduction)
{
    // Segment i starts i / n of the way along the content, so the pitch here always equals length
    // / count. The thickness leaves the gap at the end farther from where counting starts.
    const auto n = (float) layout.count;
    const auto s = (float) index / n;
    const auto t = layout.thickness;
    const auto ix = content.getX();
    const auto iy = content.getY();
    const auto iw = content.getWidth();
    const auto ih = content.getHeight();

    if (gainReduction)
        return vertical ? juce::Rectangle<float> { ix, iy + s * ih, iw, t }
                        : juce::Rectangle<float> { ix + iw - (s + 1.0f / n) * iw, iy, t, ih };
    return vertical ? juce::Rectangle<float> { ix, iy + ih - (s + 1.0f / n) * ih, iw, t }
                    : juce::Rectangle<float> { ix + s * iw, iy, t, ih };
}

BarMeter::GradientStops BarMeter::gradientStopsFor (float lowDb, float highDb, float warnAtDb, float hotAtDb)
{
    // Clamped so both stops stay strictly inside the gradient's ends. Example: on -60..6, warn -18
    // gives 0.636 and hot -6 gives 0.818.
    return { juce::jlimit (0.01f, 0.99f, fractionOf (warnAtDb, lowDb, highDb)),
             juce::jlimit (0.02f, 0.995f, fractionOf (hotAtDb, lowDb, highDb)) };
}

BarMeter::ShownReadings BarMeter::shownReadings() const
{
    ShownReadings readings;
    const auto vertical = isVertical();
    const auto level = fractionOf (displayedDb, minDb, maxDb);
    // Continuous bars keep the exact fraction; segmented bars keep only how many segments are lit,
    // so a level that moves within one segment repaints nothing.
    if (continuous != 0)
    {
        readings.level = level;
    }
    else
    {
        // The same centres and comparisons as paintSegmented, so the counts say what it lights.
        const auto content = areasFor (getLocalBounds().toFloat(), showClipLed, ledAreaFraction, vertical).content;
        const auto layout = segmentLayoutFor (vertical ? content.getHeight() : content.getWidth(), vertical);
        const auto secondary = fractionOf (smoothedSecondaryDb, minDb, maxDb);
        // The same condition under which paintSegmented gives a segment the bright alpha.
        const auto brightens = ! raised && ! isGainReduction();
        for (int i = 0; i < layout.count; ++i)
        {
            // Segment i lights once the level reaches its centre. Example with 8 segments and
            // level 0.5: the centres 0.0625 through 0.4375 are lit and 0.5625 is not, so 4 are
            // lit. Centres rise with i, so the first unlit segment ends the count.
            const auto c = ((float) i + 0.5f) / (float) layout.count;
            if (level < c)
                break;
            ++readings.litSegments;
            if (brightens && secondary >= c)
                ++readings.brightSegments;
        }
    }

    const auto peak = fractionOf (peakHoldDb, minDb, maxDb);
    // The 0.01 threshold matches paintPeakLine's, so a line too low to be drawn is not counted
    // either; -1 remains the value meaning no line.
    if (! isGainReduction() && peak > 0.01f)
        readings.peak = peak;
    readings.clipLit = showClipLed && clipped;
    return readings;
}

juce::Rectangle<int> BarMeter::changedArea (const ShownReadings& before, const ShownReadings& after) const
{
    const auto bounds = getLocalBounds();
    if (bounds.isEmpty() || before == after)
        return {};

    const auto vertical = isVertical();
    const auto areas = areasFor (bounds.toFloat(), showClipLed, ledAreaFraction, vertical);
    const auto content = areas.content;

    juce::Rectangle<float> changed;
    const auto add = [&changed] (juce::Rectangle<float> r) { changed = changed.getUnion (r); };

    if (continuous != 0)
    {
        // Only the span between the two ends of the lit part, plus its corners, changes.
        if (before.level != after.level)
            add (litSpan (content, vertical, before.level, after.level));
    }
    else
    {
        const auto layout = segmentLayoutFor (vertical ? content.getHeight() : content.getWidth(), vertical);
        const auto addSegments = [&] (int from, int to)
        {
            // Example: going from 4 to 6 lit segments adds segments 4 and 5, bloom included.
            // Bright counts are diffed over the same segments in the same way.
            for (int i = juce::jmin (from, to); i < juce::jmax (from, to); ++i)
                add (segmentBounds (segmentRect (content, layout, i, vertical, isGainReduction()), vertical));
        };
        addSegments (before.litSegments, after.litSegments);
        addSegments (before.brightSegments, after.brightSegments);
    }

    // Both the line that disappears and the one that appears; -1 means there was no line.
    if (before.peak != after.peak)
        for (const auto peak : { before.peak, after.peak })
            if (peak >= 0.0f)
                add (peakLineRect (content, vertical, peak));

    if (before.clipLit != after.clipLit)
        add (areas.lamp.getUnion (detail::ledGlowBounds (areas.lampCentre, areas.lampRadius)));

    // The renderer clamps a shape that runs past the right edge of the clip's bounding box to that
    // edge, which changes the last column; on the meter's own right edge it does so in every paint.
    auto area = changed.getSmallestIntegerContainer().expanded (1);
    // Widened across the whole meter; a horizontal area is also pushed out to the right edge, as
    // the comment above requires.
    area = vertical ? area.withLeft (0).withRight (bounds.getRight())
                    : area.withTop (0).withBottom (bounds.getBottom()).withRight (bounds.getRight());
    return area.getIntersection (bounds);
}

juce::Rectangle<float> BarMeter::segmentBounds (juce::Rectangle<float> segment, bool vertical) const
{
    // Raised segments draw no bloom, so their own rectangle covers everything they paint.
    return raised ? segment : bloomAround (segment, vertical);
}

juce::Rectangle<float> BarMeter::litSpan (juce::Rectangle<float> content, bool vertical, float from, float to) const
{
    // The lit part grows from the bottom (vertical level), the top (vertical gain reduction), the left
    // (horizontal level) or the right end (horizontal gain reduction).
    const auto growsFromFarEnd = vertical != isGainReduction();
    const auto start = vertical ? content.getY() : content.getX();
    const auto length = vertical ? content.getHeight() : content.getWidth();
    const auto edge = [&] (float fraction) { return growsFromFarEnd ? start + (1.0f - fraction) * length
                                                                    : start + fraction * length; };

    // Past the moving end: its rounded corners and the highlight along it (both within a corner's size),
    // with a pixel to spare on either side.
    const auto margin = kContinuousCorner + 1.0f;
    // Example: vertical level bar at y 0 with height 100, going from 0.5 to 0.6: the edges are at
    // 50 and 40, so the span is 37.5..52.5.
    auto low = juce::jmin (edge (from), edge (to)) - margin;
    auto high = juce::jmax (edge (from), edge (to)) + margin;
    // A bar shorter than its two corners rounds its fixed end too.
    if (juce::jmin (from, to) * length < 2.0f * margin)
    {
        low = juce::jmin (low, start);
        high = juce::jmax (high, start + length);
    }
    return vertical ? juce::Rectangle<float> (content.getX(), low, content.getWidth(), high - low)
                    : juce::Rectangle<float> (low, content.getY(), high - low, content.getHeight());
}

juce::Colour BarMeter::segmentColour (float centre) const
{
    // Gain reduction uses one colour. Otherwise the dB at the segment's centre picks the colour:
    // on -60..6 a centre of 0.9 is -0.6 dB, at or above -6, so it is hot.
    if (mode == 1)
        return theme.meterWarn;
    const auto d = minDb + (maxDb - minDb) * centre;
    if (d >= hotDb)
        return theme.meterHot;
    if (d >= warnDb)
        return theme.meterWarn;
    return theme.meterNormal;
}

void BarMeter::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    if (bounds.isEmpty())
        return;

    const auto vertical = isVertical();
    const auto areas = areasFor (bounds, showClipLed, ledAreaFraction, vertical);
    const auto bar = areas.bar;

    // Cached by pixel scale as well as by bar, because the stroked outlines depend on both.
    const auto& well = wellShapesFor (bar, g.getInternalContext().getPhysicalPixelScaleFactor());
    paintWell (g, well);

    const auto content = areas.content;
    const auto level = fractionOf (displayedDb, minDb, maxDb);
    const auto secondary = fractionOf (smoothedSecondaryDb, minDb, maxDb);
    const auto peak = fractionOf (peakHoldDb, minDb, maxDb);
    // The empty statement skips the fill but still paints the shadow and the lamp below.
    if (content.isEmpty())
        ; // a lamp share that takes the whole meter leaves no bar to fill
    else if (continuous != 0)
        paintContinuous (g, content, vertical, level, secondary, peak);
    else
        paintSegmented (g, content, vertical, level, secondary, peak);

    // Drawn after the fill so the shadow lies over the lit segments too.
    if (! raised)
        detail::innerShadow (g, well.inner, 0.8f);

    if (showClipLed)
        paintClipLamp (g, areas.lampCentre, areas.lampRadius);
}

// The paths the framework's fillRoundedRectangle, drawRoundedRectangle and drawLine would build for
// the well, so that filling them gives the same pixels.
const BarMeter::WellShapes& BarMeter::wellShapesFor (juce::Rectangle<float> bar, float pixelScale)
{
    auto& w = wellShapes;
    // Colours are not part of the cache key because they are applied when the paths are filled, so
    // a theme change reuses the same paths.
    if (w.bar == bar && w.pixelScale == pixelScale && w.raised == raised && w.softWell == softWell)
        return w;

    w = {};
    w.bar = bar;
    w.pixelScale = pixelScale;
    w.raised = raised;
    w.softWell = softWell;

    const auto stroke = [pixelScale] (juce::Path& dest, juce::Rectangle<float> r, float corner, float thickness)
    {
        juce::Path outline;
        outline.addRoundedRectangle (r, corner);
        // The pixel scale sets how finely the curved corners are flattened.
        juce::PathStrokeType (thickness).createStrokedPath (dest, outline, {}, pixelScale);
    };

    // Three styles: a dark well (not raised), a flat raised well, and a soft raised well with a
    // shadow, an inner shadow, an outline and a bottom highlight.
    if (! raised)
    {
        w.body.addRoundedRectangle (bar, 3.0f);
        w.inner = detail::innerShadowShapes (bar, 3.0f, pixelScale);
    }
    else if (! softWell)
    {
        w.body.addRoundedRectangle (bar, 2.5f);
        stroke (w.outline, bar.reduced (0.5f), 2.5f, 1.0f);
    }
    else
    {
        const auto x = bar.getX(), y = bar.getY(), width = bar.getWidth(), h = bar.getHeight();
        w.shadow.addRoundedRectangle (juce::Rectangle<float> { x - 0.55f, y + 0.25f, width + 1.1f, h + 1.1f }, 3.2f);
        w.body.addRoundedRectangle (bar, 2.8f);
        w.inner = detail::innerShadowShapes (bar, 2.8f, pixelScale);
        stroke (w.outline, bar, 2.8f, 0.75f);
        w.highlight.addLineSegment ({ x + 2.8f, y + h - 0.7f, x + width - 2.8f, y + h - 0.7f }, 0.75f);
    }
    return w;
}

void BarMeter::paintWell (juce::Graphics& g, const WellShapes& shapes) const
{
    const auto bar = shapes.bar;
    // Each style fills only the paths that wellShapesFor built for it.
    if (! raised)
    {
        g.setColour (kDarkWell);
        g.fillPath (shapes.body);
        return;
    }

    if (! softWell)
    {
        g.setColour (theme.meterWell);
        g.fillPath (shapes.body);
        g.setColour (theme.faceShadow);
        g.fillPath (shapes.outline);
        return;
    }

    g.setColour (juce::Colours::black.withAlpha (0.14f));
    g.fillPath (shapes.shadow);

    g.setGradientFill (juce::ColourGradient (theme.meterWell.darker (0.025f), bar.getX(), bar.getY(),
                                             theme.meterWell.brighter (0.025f), bar.getRight(), bar.getBottom(),
                                             false));
    g.fillPath (shapes.body);

    detail::innerShadow (g, shapes.inner, 0.55f);

    g.setColour (theme.faceShadow.withAlpha (0.34f));
    g.fillPath (shapes.outline);

    g.setColour (juce::Colours::white.withAlpha (0.38f));
    g.fillPath (shapes.highlight);
}

void BarMeter::paintClipLamp (juce::Graphics& g, juce::Point<float> centre, float radius) const
{
    const auto circle = [centre] (float diameter)
    { return juce::Rectangle<float> (diameter, diameter).withCentre (centre); };

    if (raised)
    {
        // Raised lamps are a flat dot with a ring; the colours alone show whether it is latched.
        g.setColour (clipped ? theme.meterHot : theme.meterWell);
        g.fillEllipse (circle (2.0f * radius));
        g.setColour (clipped ? theme.meterHot.darker (0.35f) : theme.faceShadow);
        g.drawEllipse (circle (2.0f * radius), 1.0f);
        return;
    }

    // The housing is a little larger than the lens, so a dark rim shows around both the glow and
    // the dim unlit lens.
    g.setColour (kLampHousing);
    g.fillEllipse (circle (2.2f * radius));
    if (clipped)
    {
        detail::ledGlow (g, centre, radius, theme.meterHot, 1.0f);
    }
    else
    {
        g.setColour (theme.meterHot.withAlpha (0.16f));
        g.fillEllipse (circle (1.4f * radius));
    }
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (circle (2.2f * radius), 0.8f);
}

void BarMeter::paintSegmented (juce::Graphics& g, juce::Rectangle<float> area, bool vertical, float level,
                               float secondary, float peak)
{
    const auto layout = segmentLayoutFor (vertical ? area.getHeight() : area.getWidth(), vertical);
    const auto gainReduction = isGainReduction();

    for (int i = 0; i < layout.count; ++i)
    {
        const auto c = ((float) i + 0.5f) / (float) layout.count;
        const auto segment = segmentRect (area, layout, i, vertical, gainReduction);
        // A repaint of the part a tick changed leaves the rest of the column alone.
        if (! g.clipRegionIntersects (segmentBounds (segment, vertical).getSmallestIntegerContainer().expanded (1)))
            continue;
        const auto colour = segmentColour (c);

        // Unlit segments stay faintly visible, tinted in their own colour in a dark well.
        if (level < c)
        {
            g.setColour (raised ? theme.meterUnlit.withAlpha (0.1f) : colour.withAlpha (0.07f));
            g.fillRoundedRectangle (segment, kSegmentCorner);
            continue;
        }

        if (raised)
        {
            g.setColour (colour);
            g.fillRoundedRectangle (segment, kSegmentCorner);
            continue;
        }

        // Gain reduction never brightens; otherwise a lit segment at or below the secondary
        // reading is drawn fully opaque instead of at 0.82.
        const auto bright = ! gainReduction && secondary >= c;
        g.setColour (colour.withAlpha (bright ? 1.0f : 0.82f));
        g.fillRoundedRectangle (segment, kSegmentCorner);

        g.setColour (colour.withAlpha (0.28f));
        g.fillRoundedRectangle (bloomAround (segment, vertical), 2.0f);

        const auto across = vertical ? segment.getWidth() : segment.getHeight();
        const auto along = vertical ? segment.getHeight() : segment.getWidth();
        // The highlight is the segment less 32% on each side across it and 28% along it.
        const auto highlight = vertical ? segment.reduced (0.32f * across, 0.28f * along)
                                        : segment.reduced (0.28f * along, 0.32f * across);
        g.setColour (juce::Colours::white.withAlpha (bright ? 0.3f : 0.14f));
        g.fillRoundedRectangle (highlight, kSegmentCorner);
    }

    // Painted after the segments, so the line lies over them.
    if (! gainReduction)
        paintPeakLine (g, area, vertical, peak);
}

void BarMeter::paintContinuous (juce::Graphics& g, juce::Rectangle<float> area, bool vertical, float level, float,
                                float peak)
{
    const auto ix = area.getX();
    const auto iy = area.getY();
    const auto iw = area.getWidth();
    const auto ih = area.getHeight();

    // Normal colour at the low end and hot at the high end, with the warn and hot stops between
    // them; filled across the whole content at 8% opacity as a backdrop.
    auto gradient = vertical ? juce::ColourGradient (theme.meterNormal, ix, iy + ih, theme.meterHot, ix, iy, false)
                             : juce::ColourGradient (theme.meterNormal, ix, iy, theme.meterHot, ix + iw, iy, false);
    const auto stops = gradientStopsFor (minDb, maxDb, warnDb, hotDb);
    gradient.addColour (stops.warn, theme.meterNormal);
    gradient.addColour (stops.hot, theme.meterWarn);

    g.setGradientFill (gradient);
    g.setOpacity (0.08f);
    g.fillRoundedRectangle (area, kContinuousCorner);
    g.setOpacity (1.0f);

    // Gain reduction fills with a solid colour from the top or the right end, with no highlight
    // and no peak line.
    if (isGainReduction())
    {
        g.setColour (theme.meterWarn);
        g.fillRoundedRectangle (vertical ? area.withHeight (juce::jmax (level * ih, 0.0f))
                                         : area.withLeft (ix + (1.0f - level) * iw),
                                kContinuousCorner);
        return;
    }

    // The lit part keeps the gradient fill, so its colour at each point matches the backdrop's
    // colour there.
    const auto lit = vertical ? area.withTop (iy + (1.0f - level) * ih)
                              : area.withWidth (juce::jmax (level * iw, 0.0f));
    g.fillRoundedRectangle (lit, kContinuousCorner);

    if (! raised)
    {
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        // A 1.5 px strip along the moving end of the lit part.
        g.fillRect (vertical ? juce::Rectangle<float> { ix, lit.getY(), iw, 1.5f }
                             : juce::Rectangle<float> { ix + lit.getWidth() - 1.5f, iy, 1.5f, ih });
    }

    paintPeakLine (g, area, vertical, peak);
}

void BarMeter::paintPeakLine (juce::Graphics& g, juce::Rectangle<float> area, bool vertical, float peak) const
{
    // Also rejects NaN, since the comparison is false.
    if (! (peak > 0.01f))
        return;
    g.setColour ((raised ? theme.meterUnlit : juce::Colours::white).withAlpha (0.85f));
    g.fillRect (peakLineRect (area, vertical, peak));
}

juce::Rectangle<float> BarMeter::peakLineRect (juce::Rectangle<float> area, bool vertical, float peak)
{
    // A 2 px line centred on the peak. Example: an area spanning 0..100 vertically with peak 0.5
    // gives y 49 and height 2.
    return vertical ? juce::Rectangle<float> { area.getX(), area.getBottom() - peak * area.getHeight() - 1.0f,
                                               area.getWidth(), 2.0f }
                    : juce::Rectangle<float> { area.getX() + peak * area.getWidth() - 1.0f, area.getY(), 2.0f,
                                               area.getHeight() };
}
} // namespace quilm
