#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace kvl::updates
{
/** Largest sequence a release may carry. */
constexpr juce::int64 kMaxReleaseSequence = 2147483647;

/** One published entry of the release feed. */
struct Release
{
    juce::int64 sequence = 0;               // newer releases have larger sequences
    std::string versionLabel;               // UTF-8, shown to the user
    std::string channel;                    // "stable" or "beta"
    int minimumMacOS = 0;                   // packed, see osVersion
    std::vector<std::string> architectures; // "arm64" / "x86_64", repeats kept
    std::vector<std::string> formats;       // "AU", "VST3", "AAX", "Standalone", repeats kept
};
} // namespace kvl::updates
