/*
 * Converts the slider's range and value into linear knob proportions and paints the knob with
 * renderKnob on every repaint, passing each override colour only while its flag is set.
 */
#include "widgets/Knob.h"

namespace quilm
{
KnobPosition knobPosition (juce::Range<double> range, double value, bool bipolar)
{
    const auto start = range.getStart();
    const auto d = range.getEnd() - start;
    // The negated test also rejects a NaN span; a range of 5..5 gives d = 0 and returns 0 and 0.
    if (! (d > 0.0))
        return {};

    KnobPosition position;
    // Left unclamped here, because renderKnob clamps it. For range -12..12 and value 6: 18 / 24 =
    // 0.75.
    position.proportion = static_cast<float> ((value - start) / d);
    // For -12..12 the origin is 12 / 24 = 0.5; for 0..10 it is 0; for 5..10 it is -1, which clamps
    // to 0.
    position.origin = bipolar ? knobGeometry::drawableProportion (static_cast<float> ((0.0 - start) / d)) : 0.0f;
    return position;
}

Knob::Knob()
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    leaveKeyboardToHost (*this);
}

Knob::~Knob() = default;

void Knob::paint (juce::Graphics& g)
{
    const auto position = knobPosition (getRange(), getValue(), bipolar);
    renderKnob (g, getLocalBounds().toFloat(), position.proportion, style, theme, seed, showValueArc,
                hasCapColourOverride ? &capColourOverride : nullptr,
                hasPointerColourOverride ? &pointerColourOverride : nullptr, position.origin);
}
} // namespace quilm
