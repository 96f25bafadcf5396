#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quendle::host
{
/** The bundle folder around a module binary: Name.vst3/Contents/<arch>-linux/Name.so. */
juce::File bundleForModule (const juce::File& moduleBinary);

/** Loads the first class of a VST3 bundle through the framework's VST3 hosting. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate,
                                                       int blockSize, juce::String& error);

/** The host identifier the framework's VST3 wrapper derives from a parameter's ID string. */
juce::uint32 vst3ParamIdFor (const juce::String& parameterId);

/** The ID string behind a hosted parameter when it is one of the known ones, else empty. */
juce::String knownIdFor (const juce::HostedAudioProcessorParameter& parameter);

/** Finds a parameter by its ID string, its VST3 number or its exact display name. */
juce::HostedAudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& key);

/** Sets a parameter from a value in its own units (dB, Hz, drive, 0/1), converted to the normalised
    value by the plug-in's own text parsing. Returns false with a reason for text that is not a value. */
bool setInOwnUnits (juce::HostedAudioProcessorParameter& parameter, const juce::String& text, juce::String& error);

/** Main input and output both mono or stereo as the channel counts say; false if refused. */
bool applyLayout (juce::AudioPluginInstance& plugin, int inputChannels, int outputChannels);

/** Lets messages that the plug-in posts from its own message thread (latency reports) arrive. */
void pumpMessages (int milliseconds);

/** A whole decimal number and nothing else (no trailing text, no blanks inside), finite. */
bool parseStrictNumber (const juce::String& text, double& value);
} // namespace quendle::host
