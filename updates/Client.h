#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace kvl::updates
{
/** The running build, as release selection sees it. */
struct Client
{
    juce::int64 sequence = 0;   // only larger release sequences are offered
    int macOSVersion = -1;      // packed; -1 makes every release incompatible
    std::string architecture;   // in the feed's vocabulary, e.g. "x86_64"
    std::string format;         // "VST3", "AU", "AAX", "Standalone"; empty matches nothing
};
} // namespace kvl::updates
