#pragma once

#include "processor/PluginProcessor.h"

/** Opens the processor's engine to tests, so they can see what the parameters turned into. */
struct QuendleProcessorProbe
{
    static quendle::ParallelCompEngine& engine (QuendleAudioProcessor& p) { return p.engine; }
};

namespace quendle::testing
{
/** Sets a parameter by identifier in its own units, as a host would. */
inline void setParam (QuendleAudioProcessor& p, const char* id, float rawValue)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (rawValue));
}

/** Runs one block of the given length through the processor; returns the buffer. */
inline juce::AudioBuffer<float> runBlock (QuendleAudioProcessor& p, juce::AudioBuffer<float> buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    return buffer;
}
} // namespace quendle::testing
