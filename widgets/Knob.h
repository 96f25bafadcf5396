#pragma once

#include "widgets/KnobRenderer.h"
#include "widgets/PointerInput.h"
#include "widgets/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quilm
{
/** Where a knob's value lies along its sweep, and where its value arc starts, both 0..1 of the range. */
struct KnobPosition
{
    float proportion = 0.0f;
    float origin = 0.0f;
};

/** The value's linear place in the range (not the slider's skewed proportion, so a knob turns evenly
    in the parameter's units) and the arc origin: the value 0 when bipolar, else the range start.
    An empty or reversed range gives 0 and 0. */
KnobPosition knobPosition (juce::Range<double> range, double value, bool bipolar);

/** A rotary slider that paints itself with renderKnob; the secondary button leaves it alone. Its owner
    restyles it by assigning the public members and then calling repaint(). */
class Knob : public IgnoresSecondaryButton<juce::Slider>
{
public:
    Knob();
    ~Knob() override;

    void paint (juce::Graphics& g) override;

    KnobStyle style = KnobStyle::BrushedMetal;
    Theme theme = Theme::midnight();
    unsigned int seed = 1;
    bool showValueArc = true;
    bool bipolar = false;
    juce::Colour capColourOverride { 0x00000000 };
    juce::Colour pointerColourOverride { 0x00000000 };
    bool hasCapColourOverride = false;
    bool hasPointerColourOverride = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace quilm
