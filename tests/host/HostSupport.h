#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace quendle::testing
{
/** The module binary this build produced and the bundle folder around it. */
inline juce::File builtModule() { return juce::File (QUENDLE_VST3_MODULE); }
inline juce::File builtBundle() { return builtModule().getParentDirectory().getParentDirectory().getParentDirectory(); }

/** An instance of the built bundle, created through the framework's VST3 hosting. */
inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate = 48000.0, int blockSize = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, builtBundle().getFullPathName());
    if (types.isEmpty())
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, error);
}

/** The host number the VST3 wrapper derives from a parameter's ID string (hash, top bit cleared). */
inline juce::String vst3IdFor (const juce::String& parameterId)
{
    return juce::String (static_cast<juce::uint32> (parameterId.hashCode()) & 0x7fffffffu);
}

inline juce::HostedAudioProcessorParameter* findHostedParameter (juce::AudioPluginInstance& plugin,
                                                                  const juce::String& parameterId)
{
    for (int i = 0; i < plugin.getParameters().size(); ++i)
        if (plugin.getHostedParameter (i)->getParameterID() == vst3IdFor (parameterId))
            return plugin.getHostedParameter (i);
    return nullptr;
}

/** Runs the message loop until the condition holds or the time is up; returns the condition. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 3000)
{
    auto* messageManager = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition() && juce::Time::getMillisecondCounter() < end)
        messageManager->runDispatchLoopUntil (5);
    return condition();
}

/** The latency the host sees once the plug-in's asynchronous reports have had time to arrive:
    waits for the expected value, then a little longer so a late wrong report shows too. */
inline int settledLatency (juce::AudioPluginInstance& plugin, int expected)
{
    pumpUntil ([&] { return plugin.getLatencySamples() == expected; });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    return plugin.getLatencySamples();
}

/** The component's own state bytes inside the host's saved state (the processor's block and the
    wrapper's private block after it). */
inline juce::MemoryBlock componentChunkOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);

    juce::MemoryBlock chunk;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            chunk.fromBase64Encoding (component->getAllSubText());
    return chunk;
}

/** A host state that hands exactly these bytes to the component's setState. */
inline juce::MemoryBlock hostStateWithComponentChunk (const juce::MemoryBlock& chunk)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    return hostState;
}

/** The processor's XML from a component chunk; the wrapper's private block after it is ignored. */
inline std::unique_ptr<juce::XmlElement> processorXmlOf (const juce::MemoryBlock& chunk)
{
    return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
}
} // namespace quendle::testing
