/*
 * Keeps each channel's recent input in a circular history of capacity samples, with all channels
 * stored back to back in one vector and sharing one write position. push only records the block.
 * delay swaps each sample for the one d positions behind it and records the input in its place.
 * prepare must run before either, and both move writePos forward by the block length.
 */
#include "processor/BypassDelay.h"

namespace quendle
{
void BypassDelay::prepare (int numChannels, int maxDelaySamples)
{
    channels = juce::jmax (0, numChannels);
    capacity = juce::jmax (0, maxDelaySamples);
    history.assign ((size_t) channels * (size_t) capacity, 0.0f);
    writePos = 0;
}

void BypassDelay::reset() noexcept
{
    std::fill (history.begin(), history.end(), 0.0f);
    writePos = 0;
}

void BypassDelay::push (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    // A zero capacity keeps nothing, and returning here also avoids the modulo by zero below.
    if (capacity == 0)
        return;

    const int n = juce::jmin (numChannels, channels, buffer.getNumChannels());
    for (int ch = 0; ch < n; ++ch)
    {
        const float* in = buffer.getReadPointer (ch);
        float* past = channelHistory (ch);
        for (int i = 0, pos = writePos; i < numSamples; ++i, pos = (pos + 1 == capacity ? 0 : pos + 1))
            past[pos] = in[i];
    }
    // The sum is taken in 64 bits before wrapping. With capacity 4, writePos 3 and a 6-sample
    // block: (3 + 6) % 4 = 1.
    writePos = (int) (((juce::int64) writePos + numSamples) % capacity);
}

void BypassDelay::delay (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, int delaySamples) noexcept
{
    const int d = juce::jlimit (0, capacity, delaySamples);
    // With no delay the audio passes unchanged but is still recorded, so a later non-zero delay
    // has history to read.
    if (d == 0)
    {
        push (buffer, numChannels, numSamples);
        return;
    }

    const int n = juce::jmin (numChannels, channels, buffer.getNumChannels());
    for (int ch = 0; ch < n; ++ch)
    {
        float* io = buffer.getWritePointer (ch);
        float* past = channelHistory (ch);
        int pos = writePos;
        // The read starts d slots behind the write. With capacity 4, writePos 3 and d 2: (3 + 4 -
        // 2) % 4 = 1.
        int readPos = (writePos + capacity - d) % capacity;
        for (int i = 0; i < numSamples; ++i)
        {
            const float in = io[i];
            // The old sample is read before the input is stored. When d equals capacity, the read
            // and write slots coincide, so the output is the sample from capacity samples earlier.
            io[i] = past[readPos];
            past[pos] = in;
            pos = pos + 1 == capacity ? 0 : pos + 1;
            readPos = readPos + 1 == capacity ? 0 : readPos + 1;
        }
    }
    writePos = (int) (((juce::int64) writePos + numSamples) % capacity);
}
} // namespace quendle
