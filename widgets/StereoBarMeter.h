#pragma once

#include "widgets/BarMeter.h"
#include "widgets/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace quilm
{
/** Two bar meters with a dB scale column between them and a caption under each. The bars poll
    their own sources; settings made here apply to both, left first. */
class StereoBarMeter : public juce::Component
{
public:
    /** Where the two bars, the scale column and the caption row sit inside the meter. */
    struct Layout
    {
        juce::Rectangle<int> left;
        juce::Rectangle<int> scale;
        juce::Rectangle<int> right;
        juce::Rectangle<int> captions;
    };

    StereoBarMeter();
    ~StereoBarMeter() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void setContinuous (bool shouldBeContinuous);
    void setRaised (bool shouldBeRaised);
    void setSoftWell (bool shouldBeSoft);
    void setShowClipLed (bool shouldShow);
    void setLedAreaFraction (float fraction);
    void setThresholds (float warnDb, float hotDb);
    void setTheme (const Theme& newTheme);
    void setRange (float minDb, float maxDb);
    void setCaptions (const juce::String& leftCaption, const juce::String& rightCaption);

    static Layout layoutFor (juce::Rectangle<int> bounds);
    /** Top and bottom of the scale column's span: the content the left bar fills, so that each
        mark sits where the bars light to at its level. */
    static juce::Range<float> scaleSpanFor (juce::Rectangle<int> leftBar, bool withClipLed, float ledFraction);
    /** Text box of the scale mark for db, centred across bounds; nothing when db lies outside
        minDb..maxDb. */
    static std::optional<juce::Rectangle<float>> markRectFor (float db, float minDb, float maxDb,
                                                              juce::Range<float> span, juce::Rectangle<float> bounds);

    BarMeter left;
    BarMeter right;

private:
    Theme theme = Theme::midnight();
    float scaleMin = -60.0f;
    float scaleMax = 6.0f;
    juce::String captionLeft { "L" };
    juce::String captionRight { "R" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoBarMeter)
};
} // namespace quilm
