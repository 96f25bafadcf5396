#pragma once

#include "processor/PluginProcessor.h"

/** Opens the processor's engine to tests, so they can see what the parameters turned into. */
struct QuendleProcessorProbe
{
    static quendle::ParallelCompEngine& engine (QuendleAudioProcessor& p) { return p.engine; }

    static bool hasUpdateService (const QuendleAudioProcessor& p) { return p.updateService != nullptr; }

    /** Gives the processor a service of the test's configuration before anything asks for one. */
    static void installUpdateService (QuendleAudioProcessor& p, kvl::updates::Config config)
    {
        p.updateService = std::make_unique<kvl::updates::Service> (std::move (config));
    }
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
