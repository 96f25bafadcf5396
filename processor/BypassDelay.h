#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace quendle
{
/** The recent input of every block, so that a bypassed block can come out as late as the host was
    told the processed audio does. Fed on every block, processed or bypassed, so switching bypass
    keeps the audio continuous. */
class BypassDelay
{
public:
    /** The only operation that allocates. */
    void prepare (int numChannels, int maxDelaySamples);
    void reset() noexcept;

    /** Remembers the block's first numChannels channels without changing them. */
    void push (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    /** Replaces the first numChannels channels with their input delaySamples earlier (limited to
        the prepared delay), remembering the input as it goes. */
    void delay (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, int delaySamples) noexcept;

    int getMaxDelaySamples() const noexcept { return capacity; }

private:
    float* channelHistory (int channel) noexcept { return history.data() + (size_t) channel * (size_t) capacity; }

    std::vector<float> history;
    int channels = 0;
    int capacity = 0;
    int writePos = 0;
};
} // namespace quendle
