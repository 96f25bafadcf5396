#pragma once

#include "support/SoftwareRender.h"

#include <benchmark/benchmark.h>

namespace quendle::bench
{
/** Times one paint per iteration into a reused width x height ARGB image with the software
    renderer, as a host window's repaint would draw it. */
inline void paintEveryIteration (benchmark::State& state, int width, int height, const testing::PaintRoutine& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        paint (g);
    }
    benchmark::DoNotOptimize (image.getPixelAt (width / 2, height / 2));
    state.SetItemsProcessed (state.iterations());
}

/** The same for a component at its current size, children included. */
inline void paintComponentEveryIteration (benchmark::State& state, juce::Component& component)
{
    paintEveryIteration (state, component.getWidth(), component.getHeight(),
                         [&component] (juce::Graphics& g) { component.paintEntireComponent (g, false); });
}
} // namespace quendle::bench
