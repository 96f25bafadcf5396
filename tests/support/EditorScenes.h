#pragma once

#include "processor/PluginProcessor.h"
#include "support/EditorProbe.h"

#include <cmath>

namespace quendle::testing
{
/** Drum-like hits with a bass tone under them, peaking a little above full scale on every fourth hit,
    so the compressors reduce gain and the input meters touch their clip lamps. */
inline float driveSample (int n, double sampleRate)
{
    const auto t = (double) n / sampleRate;
    const auto beat = std::fmod (t, 0.25);
    const auto accent = ((int) (t / 0.25)) % 4 == 0 ? 1.2 : 0.35;
    const auto hit = accent * std::exp (-beat * 30.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 70.0 * beat);
    const auto tone = 0.08 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t);
    return (float) (hit + tone);
}

/** Runs seconds of that signal through the processor in blocks and ticks the editor's meters at their
    30 Hz pace in between, as if the window were open while the host plays. */
inline void playThrough (QuendleAudioProcessor& processor, QuendleAudioProcessorEditor& editor, double seconds,
                         double sampleRate = 48000.0, int blockSize = 1600)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto samplesPerTick = (int) (sampleRate / 30.0);
    int sinceTick = 0;
    const auto total = (int) (seconds * sampleRate);
    for (int start = 0; start < total; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto s = driveSample (start + i, sampleRate);
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, 0.9f * s);
        }
        processor.processBlock (buffer, midi);
        sinceTick += blockSize;
        if (sinceTick >= samplesPerTick)
        {
            sinceTick -= samplesPerTick;
            QuendleEditorProbe::tickMeters (editor);
        }
    }
    QuendleEditorProbe::refreshLabels (editor);
}
} // namespace quendle::testing
