/*
 * Saves the parameter tree as XML in the framework's binary form, with a version property added.
 * It restores only data whose root tag matches the tree's type. loadState returns the stored
 * version: 0 for rejected data, or for a state saved without one.
 */
#include "processor/StateIO.h"

namespace vantomere
{
namespace
{
const juce::Identifier stateVersionId ("stateVersion");
}

void saveState (juce::AudioProcessorValueTreeState& tree, juce::MemoryBlock& dest, int version)
{
    auto state = tree.copyState();
    state.setProperty (stateVersionId, version, nullptr);
    // If XML cannot be created, dest is left as it was.
    if (auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, dest);
}

int loadState (juce::AudioProcessorValueTreeState& tree, const void* data, int sizeInBytes)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    // Unreadable data or a different root tag leaves the current parameters untouched.
    if (xml == nullptr || ! xml->hasTagName (tree.state.getType()))
        return 0;

    auto restored = juce::ValueTree::fromXml (*xml);
    // A state saved without the property reads as version 0.
    const int version = restored.getProperty (stateVersionId, 0);
    tree.replaceState (restored);
    return version;
}
} // namespace vantomere
