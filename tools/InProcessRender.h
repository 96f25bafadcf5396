#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <utility>
#include <vector>

namespace quendle::tools
{
struct InProcessRender
{
    juce::String error; // empty on success
    juce::AudioBuffer<float> output;
    std::array<float, 4> lastGrDb {}; // the processor's meters after the last block
    std::array<float, 4> maxGrDb {};  // the largest value each meter showed during the render
};

/** Runs the plug-in's processor in this process the way a host drives the bundle: parameters set by
    identifier in their own units, a mono or stereo input on a stereo output, blocks of blockSize. */
InProcessRender renderInProcess (const std::vector<std::pair<juce::String, float>>& settings,
                                 const juce::AudioBuffer<float>& input, double sampleRate, int blockSize);
} // namespace quendle::tools
