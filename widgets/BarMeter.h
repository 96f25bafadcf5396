#pragma once

#include "widgets/Detail.h"
#include "widgets/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace quilm
{
/** A self-refreshing level meter. It polls a value in dB 30 times a second, applies instant attack,
    timed release, peak hold and a clip latch, and paints a column of LED segments or one continuous
    bar, optionally with a clip lamp. In gain-reduction mode it fills from the top (or the right end)
    in one colour. The values it polls are written by another thread; it reads each once per tick. */
class BarMeter : public juce::Component, private juce::Timer
{
public:
    using Source = const std::atomic<float>*;

    /** The bar, the part of it the level fills, and the clip lamp inside the meter's bounds.
        Without a lamp, lamp is empty and lampRadius is 0. */
    struct Areas
    {
        juce::Rectangle<float> bar;
        juce::Rectangle<float> content;
        juce::Rectangle<float> lamp;
        juce::Point<float> lampCentre;
        float lampRadius = 0.0f;
    };

    /** How a segmented bar of a given length divides into segments. */
    struct SegmentLayout
    {
        int count = 0;
        float pitch = 0.0f;
        float gap = 0.0f;
        float thickness = 0.0f;
    };

    /** Positions (0..1 along the bar) of the continuous bar's warn and hot gradient stops. */
    struct GradientStops
    {
        float warn = 0.0f;
        float hot = 0.0f;
    };

    BarMeter();
    ~BarMeter() override;

    /** Any press clears the clip latch. */
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** One 30 Hz step of the ballistics; public so that an owner (or a test) can step it. */
    void timerCallback() override;

    /** Stores both pointers, resets the bar and the peak to the bottom of the range and starts
        polling at 30 Hz. Set the range first. */
    void setSource (Source levelSource, Source secondaryLevelSource = nullptr);
    void setMode (int newMode);
    void setOrientation (int newOrientation);
    void setContinuous (bool shouldBeContinuous);
    void setRange (float newMinDb, float newMaxDb);
    void setThresholds (float newWarnDb, float newHotDb);
    void setShowClipLed (bool shouldShow);
    void setRaised (bool shouldBeRaised);
    void setSoftWell (bool shouldBeSoft);
    void setLedAreaFraction (float fraction);
    void setTheme (const Theme& newTheme);

    float getDisplayedDb() const noexcept { return displayedDb; }
    float getSmoothedSecondaryDb() const noexcept { return smoothedSecondaryDb; }
    float getPeakHoldDb() const noexcept { return peakHoldDb; }
    bool isClipped() const noexcept { return clipped; }
    bool getShowClipLed() const noexcept { return showClipLed; }
    float getLedAreaFraction() const noexcept { return ledAreaFraction; }
    bool isVertical() const noexcept { return orientation == 0; }
    bool isGainReduction() const noexcept { return mode == 1; }

    /** Bar, content and lamp areas for the given bounds: what paint draws in, and what a scale
        beside the bar lines up with. */
    static Areas areasFor (juce::Rectangle<float> bounds, bool withClipLed, float ledFraction, bool vertical);
    /** The part of the bar the segments or the continuous bar fill. */
    static juce::Rectangle<float> contentAreaFor (juce::Rectangle<float> bar, bool vertical);
    static SegmentLayout segmentLayoutFor (float length, bool vertical);
    /** Rectangle of segment i; gain reduction counts from the top (or the right end). */
    static juce::Rectangle<float> segmentRect (juce::Rectangle<float> content, const SegmentLayout& layout, int index,
                                               bool vertical, bool gainReduction);
    static GradientStops gradientStopsFor (float minDb, float maxDb, float warnDb, float hotDb);
    /** Where db sits between minDb and maxDb, clamped to 0..1; 0 for NaN or an empty range. */
    static float fractionOf (float db, float minDb, float maxDb);

    /** Content area, readings as fractions: the segment and continuous painters. */
    void paintSegmented (juce::Graphics& g, juce::Rectangle<float> area, bool vertical, float level, float secondary,
                         float peak);
    void paintContinuous (juce::Graphics& g, juce::Rectangle<float> area, bool vertical, float level,
                          float secondary, float peak);

private:
    /** What a paint shows of the readings: two states that agree here paint the same pixels. */
    struct ShownReadings
    {
        float level = 0.0f;     // the continuous bar's lit length, 0..1 (segmented bars: 0)
        int litSegments = 0;    // segmented bars: lit from the start of the bar
        int brightSegments = 0; // segmented bars in a dark well: lit segments the secondary reading brightens
        float peak = -1.0f;     // where the peak line sits, 0..1; -1 without one
        bool clipLit = false;   // the clip lamp, when the meter has one

        bool operator== (const ShownReadings& other) const noexcept;
        bool operator!= (const ShownReadings& other) const noexcept { return ! operator== (other); }
    };

    /** What the next paint shows. */
    ShownReadings shownReadings() const;
    /** The pixels that differ between a paint showing before and one showing after (empty when
        none do), in local coordinates. A vertical meter's area spans its whole width and a horizontal
        one's reaches its right end, so that a paint clipped to it rasterises exactly as a whole one. */
    juce::Rectangle<int> changedArea (const ShownReadings& before, const ShownReadings& after) const;

    /** The well's paths for one bar and pixel scale, kept between paints: each tick repaints a few rows
        of it, and stroking its outlines costs more than filling those rows. */
    struct WellShapes
    {
        juce::Rectangle<float> bar;
        float pixelScale = 0.0f;
        bool raised = false, softWell = false;

        juce::Path shadow, body, outline, highlight;
        detail::InnerShadowShapes inner;
    };

    const WellShapes& wellShapesFor (juce::Rectangle<float> bar, float pixelScale);
    void paintWell (juce::Graphics& g, const WellShapes& shapes) const;
    void paintClipLamp (juce::Graphics& g, juce::Point<float> centre, float radius) const;
    void paintPeakLine (juce::Graphics& g, juce::Rectangle<float> area, bool vertical, float peak) const;
    juce::Colour segmentColour (float centre) const;
    float readingFrom (Source levelSource) const noexcept;
    void stepBallistics();
    /** A whole repaint, which shows the readings as they are now. */
    void repaintAll();
    juce::Rectangle<float> segmentBounds (juce::Rectangle<float> segment, bool vertical) const;
    static juce::Rectangle<float> peakLineRect (juce::Rectangle<float> area, bool vertical, float peak);
    juce::Rectangle<float> litSpan (juce::Rectangle<float> content, bool vertical, float from, float to) const;

    Source source = nullptr;
    Source secondarySource = nullptr;
    float releaseDbPerSec = 20.0f;
    float displayedDb = -100.0f;
    float smoothedSecondaryDb = -100.0f;
    float peakHoldDb = -100.0f;
    float holdSeconds = 0.0f;
    float minDb = -60.0f;
    float maxDb = 6.0f;
    float warnDb = -18.0f;
    float hotDb = -6.0f;
    float clipDb = 0.0f;
    bool clipped = false;
    bool showClipLed = true;
    bool raised = false;
    bool softWell = false;
    float ledAreaFraction = 0.55f;
    int continuous = 0;
    int orientation = 0;
    int mode = 0;
    Theme theme = Theme::midnight();
    ShownReadings shown; // what the last repaint asked for shows
    WellShapes wellShapes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarMeter)
};
} // namespace quilm
