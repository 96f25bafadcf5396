#include "fuzz/FuzzInput.h"
#include "updates/Feed.h"
#include "updates/Service.h"
#include "updates/StateFile.h"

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
// write the preferences back, and what is written must read back the same.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto state = kvl::updates::parseState (quendle::fuzzing::loadedText (data, size));
    require (state.isObject());

    const auto prefs = Service::prefs (state, false);
    kvl::updates::parseFeed (state["feed"].toString(), "quendle");

    Service::putPrefs (state, prefs);
    const auto written = kvl::updates::stateText (state);
    const auto reread = kvl::updates::parseState (written);
    require (samePreferences (Service::prefs (reread, false), prefs));
    require (kvl::updates::stateText (reread) == written);
    return 0;
}
