#pragma once

#include "updates/Service.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kvl::updates
{
/** Scheme and host of the maker's web site, where the shipped build finds its release feed and download
    page. */
inline constexpr const char* kMakerSite = "https://www.wendmoor.com";

/** The feed's name for the plug-in format of a wrapper; empty for wrappers no release lists. */
juce::String formatOfWrapper (juce::AudioProcessor::WrapperType wrapperType);

/** The packed system version in an operating-system name: the text after its last blank, or all of it. */
int systemVersionOf (const juce::String& operatingSystemName);

/** The configuration of this build's update service, for an instance in the given wrapper. */
Config buildConfig (juce::AudioProcessor::WrapperType wrapperType);
} // namespace kvl::updates
