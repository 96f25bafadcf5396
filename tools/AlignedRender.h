#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quendle::tools
{
/** Runs numFrames input frames through a processor that reports `latency` samples, the way a DAW's
    export does: `latency` frames of silence follow the input and the first `latency` output frames
    are dropped, so the output has exactly the input's length and lines up with it. Blocks are the
    scratch buffer's length, the last of the input and of the tail shorter.
    - readInput (block, n) fills the cleared block's input channels with the next n input frames;
    - process (block) processes the block in place;
    - writeOutput (block, firstFrame, n) takes the n frames kept from firstFrame on.
    Each returns false to stop the render, and the result is false then. */
template <typename ReadInput, typename Process, typename WriteOutput>
bool renderAligned (juce::int64 numFrames, int latency, juce::AudioBuffer<float>& scratch, ReadInput&& readInput,
                    Process&& process, WriteOutput&& writeOutput)
{
    auto framesToDrop = (juce::int64) juce::jmax (0, latency);
    const auto total = numFrames + framesToDrop;

    for (juce::int64 start = 0; start < total;)
    {
        const bool fromInput = start < numFrames;
        const auto n = (int) juce::jmin<juce::int64> (scratch.getNumSamples(), (fromInput ? numFrames : total) - start);
        juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), n);
        block.clear();

        if (fromInput && ! readInput (block, n))
            return false;
        if (! process (block))
            return false;

        const auto dropped = (int) juce::jmin<juce::int64> (framesToDrop, n);
        framesToDrop -= dropped;
        if (n > dropped && ! writeOutput (block, dropped, n - dropped))
            return false;
        start += n;
    }
    return true;
}
} // namespace quendle::tools
