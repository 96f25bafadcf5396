#include "HostedPlugin.h"

#include "processor/ParameterIds.h"

#include <cmath>
#include <limits>

namespace quendle::host
{
namespace
{
juce::StringArray knownIds()
{
    using namespace quendle::ids;
    juce::StringArray list { inTrim, outTrim, scHpf, in, hq, dryLevel };
    for (auto* id : level)
        list.add (id);
    for (auto* id : drive)
        list.add (id);
    list.addArray (juce::StringArray { vcaEase, muTc, fetAll, chnlFast });
    for (auto* id : solo)
        list.add (id);
    list.add (muteDry);
    for (auto* id : mute)
        list.add (id);
    return list;
}

bool isSwitchWord (const juce::String& text)
{
    return juce::StringArray { "on", "off", "true", "false", "yes", "no" }.contains (text.trim(), true);
}

bool isNumber (const juce::String& text)
{
    const auto t = text.trim();
    if (t.isEmpty() || ! t.containsOnly ("0123456789.-+eE"))
        return false;
    return t.containsAnyOf ("0123456789");
}
} // namespace

juce::File bundleForModule (const juce::File& moduleBinary)
{
    return moduleBinary.getParentDirectory().getParentDirectory().getParentDirectory();
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate,
                                                       int blockSize, juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        error = "no VST3 class found in " + bundle.getFullPathName();
        return nullptr;
    }

    return format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, error);
}

juce::uint32 vst3ParamIdFor (const juce::String& parameterId)
{
    // The wrapper hashes the ID string and clears the top bit, which some hosts take as a sign.
    return static_cast<juce::uint32> (parameterId.hashCode()) & 0x7fffffffu;
}

juce::String knownIdFor (const juce::HostedAudioProcessorParameter& parameter)
{
    for (auto& id : knownIds())
        if (juce::String (vst3ParamIdFor (id)) == parameter.getParameterID())
            return id;
    return {};
}

juce::HostedAudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& key)
{
    const auto byHash = juce::String (vst3ParamIdFor (key));

    for (int i = 0; i < plugin.getParameters().size(); ++i)
    {
        auto* parameter = plugin.getHostedParameter (i);
        if (parameter->getParameterID() == byHash || parameter->getParameterID() == key)
            return parameter;
    }

    for (int i = 0; i < plugin.getParameters().size(); ++i)
    {
        auto* parameter = plugin.getHostedParameter (i);
        if (parameter->getName (256) == key)
            return parameter;
    }

    return nullptr;
}

bool setInOwnUnits (juce::HostedAudioProcessorParameter& parameter, const juce::String& text, juce::String& error)
{
    if (! isNumber (text) && ! isSwitchWord (text))
    {
        error = "\"" + text + "\" is not a value";
        return false;
    }

    parameter.setValueNotifyingHost (parameter.getValueForText (text.trim()));
    return true;
}

bool applyLayout (juce::AudioPluginInstance& plugin, int inputChannels, int outputChannels)
{
    const auto setFor = [] (int channels)
    {
        return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    };

    if (inputChannels < 1 || inputChannels > 2 || outputChannels < 1 || outputChannels > 2)
        return false;

    auto layout = plugin.getBusesLayout();
    layout.getChannelSet (true, 0) = setFor (inputChannels);
    layout.getChannelSet (false, 0) = setFor (outputChannels);
    return plugin.setBusesLayout (layout);
}

void pumpMessages (int milliseconds)
{
    auto* messageManager = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        messageManager->runDispatchLoopUntil (10);
}

juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                 int blockSize)
{
    const int numIn = plugin.getTotalNumInputChannels();
    const int numOut = plugin.getTotalNumOutputChannels();
    const int total = input.getNumSamples();

    juce::AudioBuffer<float> output (numOut, total);
    juce::AudioBuffer<float> scratch (juce::jmax (numIn, numOut), blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += blockSize)
    {
        const int n = juce::jmin (blockSize, total - start);
        juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), n);
        block.clear();

        for (int ch = 0; ch < juce::jmin (numIn, input.getNumChannels()); ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);

        plugin.processBlock (block, midi);
        midi.clear();

        for (int ch = 0; ch < numOut; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }

    return output;
}

float peakDbfs (const juce::AudioBuffer<float>& buffer, int channel)
{
    const float peak = buffer.getMagnitude (channel, 0, buffer.getNumSamples());
    return peak > 0.0f ? 20.0f * std::log10 (peak) : -std::numeric_limits<float>::infinity();
}
} // namespace quendle::host
