#include "fuzz/FuzzInput.h"
#include "updates/Feed.h"
#include "updates/Select.h"
#include "updates/Service.h"
#include "updates/StateFile.h"
#include "updates/Times.h"

using kvl::updates::Preferences;
using kvl::updates::Service;
using quendle::fuzzing::require;

namespace
{
bool samePreferences (const Preferences& a, const Preferences& b)
{
    return a.automatic == b.automatic && a.beta == b.beta && a.lastAttempt == b.lastAttempt
        && a.fetchedAt == b.fetchedAt && a.shownAt == b.shownAt && a.snoozeUntil == b.snoozeUntil
        && a.skipped == b.skipped;
}
} // namespace

// What a pass does with the state file's text: read the object and its preferences and cached feed,
// decide on its times, write the preferences back, and what is written must read back the same.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto state = kvl::updates::parseState (quendle::fuzzing::loadedText (data, size));
    require (state.isObject());

    const auto prefs = Service::prefs (state, false);
    const auto releases = kvl::updates::parseFeed (state["feed"].toString(), "quendle").value_or (std::vector<kvl::updates::Release> {});

    // The pass's time decisions on whatever times the file holds, with the clock in 1970, at a recent
    // second, at the cached fetch (so the feed is fresh and the rules after freshness run) and at the end
    // of the stored lease.
    const kvl::updates::Client client { 1, 140000, "x86_64", "VST3" };
    const auto leaseUntil = kvl::updates::storedSeconds (state["leaseUntil"]);
    for (const auto now : { juce::int64 { 0 }, juce::int64 { 1700000000 }, prefs.fetchedAt, leaseUntil })
    {
        auto clamped = prefs;
        kvl::updates::clampFutureTimes (clamped, now);
        require (clamped.lastAttempt <= now && clamped.shownAt <= now && (clamped.fetchedAt <= now || clamped.fetchedAt == 0)
                 && kvl::updates::secondsBetween (now, clamped.snoozeUntil) <= kvl::updates::kFreshSeconds);

        // Run for the sanitizers: the fetch phase decides on a fresh read that was not clamped.
        kvl::updates::automaticFetchDue (prefs, now);
        auto stamped = clamped;
        stamped.lastAttempt = now;
        require (now == 0 || ! kvl::updates::automaticFetchDue (stamped, now));

        // The user's check only lifts rules: whatever is offered automatically is offered to it too.
        for (const Preferences& p : { prefs, clamped })
            require (! kvl::updates::select (releases, client, p, now, false).has_value()
                     || kvl::updates::select (releases, client, p, now, true).has_value());
    }

    Service::putPrefs (state, prefs);
    const auto written = kvl::updates::stateText (state);
    const auto reread = kvl::updates::parseState (written);
    require (samePreferences (Service::prefs (reread, false), prefs));
    require (kvl::updates::stateText (reread) == written);
    return 0;
}
