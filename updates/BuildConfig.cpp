/*
 * Fills the update service's Config for this build: fixed product, version, sequence and site,
 * plus the host's system version and the wrapper's format name.
 */
#include "updates/BuildConfig.h"

#include "updates/Feed.h"

namespace kvl::updates
{
juce::String formatOfWrapper (juce::AudioProcessor::WrapperType wrapperType)
{
    // Wrappers no release format covers fall through to the empty text, which matches no format in
    // a feed.
    switch (wrapperType)
    {
        case juce::AudioProcessor::wrapperType_VST3:       return "VST3";
        case juce::AudioProcessor::wrapperType_AudioUnit:  return "AU";
        case juce::AudioProcessor::wrapperType_AAX:        return "AAX";
        case juce::AudioProcessor::wrapperType_Standalone: return "Standalone";
        case juce::AudioProcessor::wrapperType_Undefined:
        case juce::AudioProcessor::wrapperType_VST:
        case juce::AudioProcessor::wrapperType_AudioUnitv3:
        case juce::AudioProcessor::wrapperType_Unity:
        case juce::AudioProcessor::wrapperType_LV2:        break;
    }
    return {};
}

int systemVersionOf (const juce::String& operatingSystemName)
{
    // fromLastOccurrenceOf returns the whole name when it has no blank; a name ending in "14.2.1"
    // gives that text, packed as 140201, and a last word that is not a version gives -1.
    return osVersion (operatingSystemName.fromLastOccurrenceOf (" ", false, false));
}

Config buildConfig (juce::AudioProcessor::WrapperType wrapperType)
{
    Config config;
    config.productId = "quendle";
    config.version = "1.0.2";
    // With sequence 1, a feed release needs sequence 2 or more to count as newer.
    config.client.sequence = 1;
    config.client.macOSVersion = systemVersionOf (juce::SystemStats::getOperatingSystemName());
    config.client.architecture = "x86_64";
    config.client.format = formatOfWrapper (wrapperType).toStdString();
    config.betaByDefault = false;
    config.checksEnabled = true;
    config.site = kMakerSite;
    return config;
}
} // namespace kvl::updates
