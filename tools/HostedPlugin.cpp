/*
 * Helpers that tie this tool to the hosted VST3 build of the processor. They locate the bundle and
 * load its first class. They map the processor's own parameter ID strings to the numeric VST3 IDs
 * by the same hash the wrapper uses, look up parameters, and set them from text in their own
 * units. The rest set one-bus layouts, run the message loop for a fixed time, and parse numbers
 * strictly. knownIds is the list that knownIdFor, and through it --info and the meter processor,
 * can recognise.
 */
#include "HostedPlugin.h"

#include "processor/ParameterIds.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace quendle::host
{
namespace
{
// A parameter whose ID is missing from this list shows "?" in --info and is not copied to the
// meter processor.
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
    // Compared after trimming and without regard to case, so " ON " passes.
    return juce::StringArray { "on", "off", "true", "false", "yes", "no" }.contains (text.trim(), true);
}
} // namespace

juce::File bundleForModule (const juce::File& moduleBinary)
{
    // Goes three directories up from the module binary to reach the bundle folder.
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

    // When the bundle holds several classes, only the first is loaded.
    return format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, error);
}

juce::uint32 vst3ParamIdFor (const juce::String& parameterId)
{
    // The wrapper hashes the ID string and clears the top bit, which some hosts take as a sign.
    return static_cast<juce::uint32> (parameterId.hashCode()) & 0x7fffffffu;
}

juce::String knownIdFor (const juce::HostedAudioProcessorParameter& parameter)
{
    // Compares the decimal form of each known ID's hash with the hosted parameter's ID string; the
    // list is rebuilt on every call.
    for (auto& id : knownIds())
        if (juce::String (vst3ParamIdFor (id)) == parameter.getParameterID())
            return id;
    return {};
}

juce::HostedAudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& key)
{
    // The first pass accepts a hash match or an exact raw ID. The name pass runs only if no ID
    // matched, so an ID always wins over a display name.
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
    double number = 0.0;
    // Only accepts a strict number or a switch word. The text is turned into a value by the
    // plug-in's own getValueForText, so units are whatever the plug-in parses.
    if (! parseStrictNumber (text.trim(), number) && ! isSwitchWord (text))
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

    // Only 1 or 2 channels per side; setFor maps 1 to mono and 2 to stereo.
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
    // Runs the dispatch loop in slices of up to 10 ms until the deadline passes.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        messageManager->runDispatchLoopUntil (10);
}

bool parseStrictNumber (const juce::String& text, double& value)
{
    const auto utf8 = text.toStdString();
    // The character check rules out what strtod would otherwise take, such as leading spaces,
    // "inf", "nan" or hex. Requiring a digit rejects "." and "-" on their own.
    if (! text.containsOnly ("0123456789.-+eE") || ! text.containsAnyOf ("0123456789"))
        return false;

    char* end = nullptr;
    errno = 0;
    value = std::strtod (utf8.c_str(), &end);
    // "1-2" passes the character check, but strtod stops at the '-', so end falls short and the
    // text is rejected. "1e999" fails on errno or on isfinite.
    return end == utf8.c_str() + utf8.size() && errno == 0 && std::isfinite (value);
}
} // namespace quendle::host
