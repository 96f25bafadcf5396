#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vantomere
{
/** Writes the tree's current values, tagged with "stateVersion", as the framework's binary XML. */
void saveState (juce::AudioProcessorValueTreeState& tree, juce::MemoryBlock& dest, int version);

/** Restores a block written by saveState. Returns its "stateVersion" (0 when missing), or 0 and
    changes nothing when the bytes are not a state of this tree. */
int loadState (juce::AudioProcessorValueTreeState& tree, const void* data, int sizeInBytes);
} // namespace vantomere
