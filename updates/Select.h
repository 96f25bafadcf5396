#pragma once

#include "updates/Client.h"
#include "updates/Preferences.h"
#include "updates/Release.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace kvl::updates
{
/** Seconds for which a fetched feed stays fresh, and for which an offer rests after it was shown. */
constexpr juce::int64 kFreshSeconds = 259200;

/** True when a feed fetched at fetchedAt may still be used at now. */
bool isFresh (juce::int64 fetchedAt, juce::int64 now);

/** The compatible release with the largest sequence to offer at now (seconds since 1970), or none.
    manual is true while the answer to the user's own check is shown: it lifts the automatic
    preference, the snooze, the rest after a presentation and the skip list. */
std::optional<Release> select (const std::vector<Release>& releases, const Client& client,
                               const Preferences& prefs, juce::int64 now, bool manual);
} // namespace kvl::updates
