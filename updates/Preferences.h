#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace kvl::updates
{
/** The user's update preferences and the check times, all times in whole seconds since 1970. */
struct Preferences
{
    bool automatic = true;
    bool beta = false;
    juce::int64 lastAttempt = 0;        // last fetch attempt, 0 for none
    juce::int64 fetchedAt = 0;          // last fetch whose feed was valid, 0 for none
    juce::int64 shownAt = 0;            // last presentation of an offer, 0 for never
    juce::int64 snoozeUntil = 0;        // no automatic offer before this second
    std::vector<juce::int64> skipped;   // oldest first
};
} // namespace kvl::updates
