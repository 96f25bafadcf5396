/*
 * Times knob painting in the software renderer: one benchmark runs each knob style at the editor's
 * size on the editor's base theme, another one style at 60 pixels on the midnight theme.
 */
#include "WidgetBench.h"

#include "widgets/KnobRenderer.h"
#include "widgets/Theme.h"

namespace
{
// The editor's drive knobs are 34 x 34 and draw the value arc.
constexpr int kEditorKnobSize = 34;

void paintKnob (benchmark::State& state, quilm::KnobStyle style, int size, const quilm::Theme& theme)
{
    // Bounds are built once, outside the timed loop, so only the painting is measured.
    const auto bounds = juce::Rectangle<int> (size, size).toFloat();
    quendle::bench::paintEveryIteration (state, size, size, [&] (juce::Graphics& g) {
        quilm::renderKnob (g, bounds, 0.63f, style, theme, 1u, true, nullptr, nullptr, 0.0f);
    });
}

void knobAtEditorSize (benchmark::State& state)
{
    // The argument is cast straight to KnobStyle, so the DenseRange below must match the enum's
    // order.
    paintKnob (state, static_cast<quilm::KnobStyle> (state.range (0)), kEditorKnobSize, quilm::Theme::flatCream());
}

void brushedMetalKnob60 (benchmark::State& state)
{
    paintKnob (state, quilm::KnobStyle::BrushedMetal, 60, quilm::Theme::midnight());
}
} // namespace

// 0 BrushedMetal, 1 DarkCap, 2 KnurledBlack, 3 FlatDark, 4 Console
BENCHMARK (knobAtEditorSize)->DenseRange (0, 4)->Unit (benchmark::kMicrosecond);
BENCHMARK (brushedMetalKnob60)->Unit (benchmark::kMicrosecond);
