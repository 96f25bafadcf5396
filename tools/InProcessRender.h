#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class QuendleAudioProcessor;

namespace quendle::tools
{
/** The plug-in's processor run in this process, for what the VST3 module keeps to itself: its
    gain-reduction meters. Driven the way a host drives the bundle: a mono or stereo input on a
    stereo output, parameters set by identifier. */
class InProcessProcessor
{
public:
    InProcessProcessor();
    ~InProcessProcessor();

    /** A parameter by identifier, in its own units or normalised; false if there is none. */
    bool setInOwnUnits (const juce::String& id, float value);
    bool setNormalised (const juce::String& id, float value);

    /** Sets the input layout and prepares; an error when the layout is refused. */
    juce::String prepare (int inputChannels, double sampleRate, int blockSize);

    int latencySamples() const;

    /** Processes a stereo block in place and follows the meters. */
    bool process (juce::AudioBuffer<float>& block);

    /** Processes a copy of the first n frames of a mono or stereo input, for the meters only. */
    void processCopy (const juce::AudioBuffer<float>& input, int n);

    const std::array<float, 4>& lastGrDb() const { return lastDb; } // what the meters read after the last block
    const std::array<float, 4>& maxGrDb() const { return maxDb; }   // the largest each meter showed

private:
    std::unique_ptr<QuendleAudioProcessor> processor;
    juce::AudioBuffer<float> copyScratch;
    std::array<float, 4> lastDb {}, maxDb {};

    JUCE_DECLARE_NON_COPYABLE (InProcessProcessor)
};

struct InProcessRender
{
    juce::String error; // empty on success
    juce::AudioBuffer<float> output;
    std::array<float, 4> lastGrDb {};
    std::array<float, 4> maxGrDb {};
};

/** The whole input through the processor in blocks of blockSize, latency compensated as the
    command-line host compensates it; parameters in their own units. */
InProcessRender renderInProcess (const std::vector<std::pair<juce::String, float>>& settings,
                                 const juce::AudioBuffer<float>& input, double sampleRate, int blockSize);
} // namespace quendle::tools
