/*
 * Picks the release to offer, if any. select first requires a fresh feed. For automatic offers it
 * also checks the user's switch, the snooze and the rest after a shown offer. It then keeps the
 * largest sequence among releases that fit the client's build, macOS version, architecture, format
 * and chosen channel. Manual mode lifts the automatic rules and the skip list but keeps freshness
 * and compatibility.
 */
#include "updates/Select.h"

#include "updates/Times.h"

#include <algorithm>

namespace kvl::updates
{
namespace
{
bool contains (const std::vector<std::string>& list, const std::string& word)
{
    return std::find (list.begin(), list.end(), word) != list.end();
}

/** The rules that guard only automatic offers: the user's switch, a snooze and the rest after an offer
    was shown. */
bool automaticOfferAllowed (const Preferences& prefs, juce::int64 now)
{
    // A shownAt of 0 means never shown, so the rest is met. A shownAt later than now counts as not
    // rested.
    const bool restedSinceShown = prefs.shownAt == 0 || (now >= prefs.shownAt && secondsBetween (prefs.shownAt, now) >= kFreshSeconds);
    return prefs.automatic && prefs.snoozeUntil <= now && restedSinceShown;
}

bool isCandidate (const Release& release, const Client& client, const Preferences& prefs, bool manual)
{
    const bool channelAllowed = release.channel == "stable" || (release.channel == "beta" && prefs.beta);
    const bool skipped = std::find (prefs.skipped.begin(), prefs.skipped.end(), release.sequence) != prefs.skipped.end();
    // Sequences above kMaxReleaseSequence or not above the client's are dropped. An empty client
    // format never matches.
    return release.sequence <= kMaxReleaseSequence && release.sequence > client.sequence
        && release.minimumMacOS <= client.macOSVersion
        && contains (release.architectures, client.architecture)
        && ! client.format.empty() && contains (release.formats, client.format)
        && channelAllowed
        && (manual || ! skipped);
}
} // namespace

bool isFresh (juce::int64 fetchedAt, juce::int64 now)
{
    // A fetchedAt of 0, or one later than now, makes the feed stale.
    return fetchedAt > 0 && now >= fetchedAt && secondsBetween (fetchedAt, now) < kFreshSeconds;
}

std::optional<Release> select (const std::vector<Release>& releases, const Client& client,
                               const Preferences& prefs, juce::int64 now, bool manual)
{
    if (! isFresh (prefs.fetchedAt, now))
        return {};
    if (! manual && ! automaticOfferAllowed (prefs, now))
        return {};

    std::optional<Release> choice;
    for (const auto& release : releases)
        if (isCandidate (release, client, prefs, manual) && (! choice || release.sequence > choice->sequence))
            choice = release;
    return choice;
}
} // namespace kvl::updates
