/*
 * Tests for select, run through tables of cases. Each case starts from fixed fixtures: releaseOf
 * builds a release that suits client(), and freshPrefs gives preferences that allow an automatic
 * offer. The case changes one thing and then calls offeredSequence, which turns the optional offer
 * into its sequence, or 0 for none. Most tables run each case in both modes, automatic and manual,
 * because some guards apply only to the automatic one.
 */
#include "updates/Select.h"

#include <gtest/gtest.h>

#include <limits>

using kvl::updates::Client;
using kvl::updates::Preferences;
using kvl::updates::Release;
using kvl::updates::select;

namespace
{
// A fixed instant passed to select as the current time, so every age and snooze comparison gives
// the same result on every run.
constexpr juce::int64 kNow = 1700000000;
// Three days in seconds: 3 × 24 × 3600 = 259200.
constexpr juce::int64 kThreeDays = 259200;

// The minimum system version 110000 is below client()'s 140000, and the release lists both
// architectures and VST3. So any sequence above the client's 1 is a compatible candidate unless a
// case changes something.
Release releaseOf (juce::int64 sequence, const std::string& channel = "stable")
{
    return { sequence, "1." + std::to_string (sequence), channel, 110000, { "arm64", "x86_64" }, { "VST3", "AU" } };
}

// Sequence 1 makes every test release newer than the build. The x86_64 architecture and VST3
// format both appear in releaseOf's lists.
Client client() { return { 1, 140000, "x86_64", "VST3" }; }

/** Preferences under which an automatic offer is allowed: a feed fetched a minute ago. */
Preferences freshPrefs()
{
    Preferences prefs;
    prefs.fetchedAt = kNow - 60;
    return prefs;
}

// 0 can stand for "no offer" because every release sequence in these tests is positive.
juce::int64 offeredSequence (const std::vector<Release>& releases, const Client& c, const Preferences& prefs, bool manual)
{
    const auto offer = select (releases, c, prefs, kNow, manual);
    return offer ? offer->sequence : 0;
}
} // namespace

// The age limit is exclusive: at kNow − kThreeDays the feed is 259200 s old and is refused, while
// one second later it is accepted. A time in the future is refused, and so are both int64
// extremes, one far in the future and one far in the past.
TEST (ReleaseSelection, OffersNothingFromAFeedThatIsNotFreshInEitherMode)
{
    const struct { const char* what; juce::int64 fetchedAt; bool offered; } cases[] = {
        { "never fetched", 0, false },
        { "fetched in the future", kNow + 1, false },
        { "fetched exactly three days ago", kNow - kThreeDays, false },
        { "fetched three days less a second ago", kNow - kThreeDays + 1, true },
        { "fetched now", kNow, true },
        { "fetched at the latest int64 time", std::numeric_limits<juce::int64>::max(), false },
        { "fetched at the earliest int64 time", std::numeric_limits<juce::int64>::min(), false },
    };
    // The same expectation holds in both modes, so a stale or never-fetched feed blocks even a
    // manual check.
    for (const auto& c : cases)
        for (const bool manual : { false, true })
        {
            auto prefs = freshPrefs();
            prefs.fetchedAt = c.fetchedAt;
            EXPECT_EQ (offeredSequence ({ releaseOf (5) }, client(), prefs, manual), c.offered ? 5 : 0)
                << c.what << (manual ? " (manual)" : " (automatic)");
        }
}

TEST (ReleaseSelection, AutomaticGuardsHoldOnlyInAutomaticMode)
{
    using Change = void (*) (Preferences&);
    // The table sets the boundaries. A snooze blocks only while snoozeUntil is after now. Being
    // shown blocks for less than three days after shownAt, and also when shownAt is in the future.
    // Negative shownAt values, down to the int64 minimum, count as long ago. A skip blocks only
    // when the list contains the release's own sequence 5.
    const struct { const char* what; Change change; bool automaticOffer; } cases[] = {
        { "nothing in the way", [] (Preferences&) {}, true },
        { "automatic checks off", [] (Preferences& p) { p.automatic = false; }, false },
        { "snoozed for a second more", [] (Preferences& p) { p.snoozeUntil = kNow + 1; }, false },
        { "snooze ending now", [] (Preferences& p) { p.snoozeUntil = kNow; }, true },
        { "shown an hour ago", [] (Preferences& p) { p.shownAt = kNow - 3600; }, false },
        { "shown three days less a second ago", [] (Preferences& p) { p.shownAt = kNow - kThreeDays + 1; }, false },
        { "shown exactly three days ago", [] (Preferences& p) { p.shownAt = kNow - kThreeDays; }, true },
        { "shown in the future", [] (Preferences& p) { p.shownAt = kNow + 10; }, false },
        { "shown at the earliest int64 time", [] (Preferences& p) { p.shownAt = std::numeric_limits<juce::int64>::min(); }, true },
        { "shown at -(2^63 - 1)", [] (Preferences& p) { p.shownAt = -std::numeric_limits<juce::int64>::max(); }, true },
        { "shown at -1", [] (Preferences& p) { p.shownAt = -1; }, true },
        { "snoozed until the earliest int64 time", [] (Preferences& p) { p.snoozeUntil = std::numeric_limits<juce::int64>::min(); }, true },
        { "release skipped", [] (Preferences& p) { p.skipped = { 3, 5 }; }, false },
        { "another release skipped", [] (Preferences& p) { p.skipped = { 4 }; }, true },
        { "all at once", [] (Preferences& p) { p.automatic = false; p.snoozeUntil = kNow + 99; p.shownAt = kNow - 3600; p.skipped = { 5 }; }, false },
    };
    for (const auto& c : cases)
    {
        auto prefs = freshPrefs();
        // Captureless lambdas convert to the Change function pointer, so one table can hold
        // changes of different kinds.
        c.change (prefs);
        EXPECT_EQ (offeredSequence ({ releaseOf (5) }, client(), prefs, false), c.automaticOffer ? 5 : 0) << c.what;
        EXPECT_EQ (offeredSequence ({ releaseOf (5) }, client(), prefs, true), 5) << c.what << " (manual)";
    }
}

// Compatibility rules that apply in both modes. The release must be strictly newer than the build
// and must list the client's architecture and format. Its minimum system version must not exceed
// the client's, and an unknown system version (−1) never suits. Stable releases are always
// eligible, beta releases only when beta is on, and any other channel never. Sequence 2147483648
// is expected to be refused.
TEST (ReleaseSelection, OffersOnlyReleasesThatSuitTheRunningBuild)
{
    using Change = void (*) (Release&, Client&, Preferences&);
    const struct { const char* what; Change change; bool offered; } cases[] = {
        { "a compatible newer release", [] (Release&, Client&, Preferences&) {}, true },
        { "same sequence as the build", [] (Release& r, Client& c, Preferences&) { c.sequence = r.sequence; }, false },
        { "older than the build", [] (Release& r, Client& c, Preferences&) { c.sequence = r.sequence + 1; }, false },
        { "minimum equal to the system", [] (Release& r, Client& c, Preferences&) { r.minimumMacOS = c.macOSVersion; }, true },
        { "minimum above the system", [] (Release& r, Client& c, Preferences&) { r.minimumMacOS = c.macOSVersion + 1; }, false },
        { "system version not known", [] (Release&, Client& c, Preferences&) { c.macOSVersion = -1; }, false },
        { "other architecture only", [] (Release& r, Client&, Preferences&) { r.architectures = { "arm64" }; }, false },
        { "architecture listed twice", [] (Release& r, Client&, Preferences&) { r.architectures = { "x86_64", "x86_64" }; }, true },
        { "other formats only", [] (Release& r, Client&, Preferences&) { r.formats = { "AU", "AAX" }; }, false },
        { "client of another wrapper", [] (Release&, Client& c, Preferences&) { c.format.clear(); }, false },
        { "beta without beta releases", [] (Release& r, Client&, Preferences&) { r.channel = "beta"; }, false },
        { "beta with beta releases", [] (Release& r, Client&, Preferences& p) { r.channel = "beta"; p.beta = true; }, true },
        { "unknown channel with beta releases", [] (Release& r, Client&, Preferences& p) { r.channel = "nightly"; p.beta = true; }, false },
        { "sequence beyond the largest", [] (Release& r, Client&, Preferences&) { r.sequence = 2147483648LL; }, false },
    };
    for (const auto& c : cases)
        for (const bool manual : { false, true })
        {
            auto release = releaseOf (5);
            auto build = client();
            auto prefs = freshPrefs();
            c.change (release, build, prefs);
            // The expected value is read from release.sequence after the change, because a case
            // may alter the sequence itself.
            EXPECT_EQ (offeredSequence ({ release }, build, prefs, manual), c.offered ? release.sequence : 0)
                << c.what << (manual ? " (manual)" : " (automatic)");
        }
}

// Among the candidates, the largest sequence is offered whatever their order.
TEST (ReleaseSelection, TheLargestCandidateSequenceWinsWhateverTheOrder)
{
    auto prefs = freshPrefs();
    // An immediately invoked lambda builds a const release with sequence 12 that lists only AU, so
    // the VST3 client rejects it and 6 wins. The beta release 8 only beats 3 once prefs.beta is
    // set. An empty list offers nothing, even to a manual check.
    const auto incompatible = [] { auto r = releaseOf (12); r.formats = { "AU" }; return r; }();

    EXPECT_EQ (offeredSequence ({ releaseOf (3), releaseOf (9), releaseOf (6) }, client(), prefs, false), 9);
    EXPECT_EQ (offeredSequence ({ releaseOf (9), releaseOf (3), releaseOf (6) }, client(), prefs, false), 9);
    EXPECT_EQ (offeredSequence ({ releaseOf (6), incompatible, releaseOf (3) }, client(), prefs, false), 6);
    EXPECT_EQ (offeredSequence ({ releaseOf (3), releaseOf (8, "beta") }, client(), prefs, false), 3);
    prefs.beta = true;
    EXPECT_EQ (offeredSequence ({ releaseOf (3), releaseOf (8, "beta") }, client(), prefs, false), 8);
    EXPECT_EQ (offeredSequence ({}, client(), prefs, true), 0);
}

// A skip removes only the skipped release: automatic mode falls back to 6, while a manual check
// ignores the skip and offers 9.
TEST (ReleaseSelection, SkippingTheNewestFallsBackToTheNextInAutomaticMode)
{
    auto prefs = freshPrefs();
    prefs.skipped = { 9 };
    const std::vector<Release> releases { releaseOf (9), releaseOf (6) };

    EXPECT_EQ (offeredSequence (releases, client(), prefs, false), 6);
    EXPECT_EQ (offeredSequence (releases, client(), prefs, true), 9);
}
