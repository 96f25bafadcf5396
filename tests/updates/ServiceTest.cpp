/*
 * Tests the update service's feed fetch, user and automatic checks, the JSON state file, queued
 * commands, the offer lease and the worker's lifecycle, against a local HTTP server and a
 * temporary home folder. ServiceFixture owns the home, the server and at most one Service. Tests
 * queue commands through action(), show or hide the service, then poll the snapshot and the state
 * file until a background pass has acted. The tests stand in for another instance by holding the
 * state lock or the request lock with FileLock, or by writing the state file directly. Looping
 * tests reset the service and delete the state file after each case, so no case sees another's
 * state.
 */
#include "support/FeedText.h"
#include "support/LocalHttpServer.h"
#include "support/NonRegularFile.h"
#include "support/TemporaryHome.h"
#include "support/UpdateServiceSupport.h"
#include "updates/FileLock.h"
#include "updates/Service.h"
#include "updates/Times.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>

using namespace quendle::testing;
using kvl::updates::Action;
using kvl::updates::Service;

namespace
{
// Each route is registered under a per-case prefix joined to this path, and request counts are
// looked up by that same joined string, so every case counts only its own requests.
const std::string feedPath = "/plugin-updates/v1/quendle.json";

/** A valid feed whose one release (sequence 2, system 11.0 or later, x86_64, VST3) a test client takes. */
std::string offeringFeed() { return feedOf ({ FeedEntry {} }); }

// Builds a JSON-style object from key/value pairs; a repeated key keeps its last value because
// setProperty overwrites.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> keys)
{
    juce::var state (new juce::DynamicObject());
    for (const auto& [key, value] : keys)
        state.getDynamicObject()->setProperty (key, value);
    return state;
}

// Wraps 64-bit integers in a juce var array, the form the state file stores "skipped" in.
juce::var integers (std::vector<juce::int64> values)
{
    juce::Array<juce::var> list;
    for (auto v : values)
        list.add (juce::var (v));
    return list;
}

// Inclusive on both ends: range (1, 128) gives 128 values, and first greater than last gives an
// empty vector.
std::vector<juce::int64> range (juce::int64 first, juce::int64 last)
{
    std::vector<juce::int64> values;
    for (auto v = first; v <= last; ++v)
        values.push_back (v);
    return values;
}

// Elapsed wall time on the steady clock, in fractional seconds, for the timing bounds the tests
// assert.
double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** Long enough for several passes of the test interval. */
void letSomePassesRun() { std::this_thread::sleep_for (kTestPassInterval * 8); }
} // namespace

// Shared setup for every test group: a temporary home holding the state file, a local server for
// feeds, and the service under test.
class ServiceFixture : public ::testing::Test
{
protected:
    // Destroys the service in TearDown, before the fixture's members are torn down, so its worker
    // stops while the server and temporary home still exist.
    void TearDown() override { service.reset(); }

    // The new Service is built before the old one is released, so a test that calls start twice
    // without reset briefly has two services. Pass show = false to queue commands before the first
    // pass runs.
    Service& start (kvl::updates::Config config, bool show = true)
    {
        service = std::make_unique<Service> (std::move (config));
        // Whether the service is visible decides whether passes touch the update folder, as the
        // lifecycle tests show.
        if (show)
            service->setVisible (true);
        return *service;
    }

    // Returns the server's base address for the prefix, which becomes the feed URL in the test
    // config.
    juce::String serveFeedAt (const std::string& prefix, LocalHttpServer::Route route)
    {
        server.serve (prefix + feedPath, std::move (route));
        return server.address (prefix);
    }

    juce::File stateFile() const { return home.stateFile(); }
    juce::var disk() const { return stateOnDisk (stateFile()); }
    // Reads the preferences back out of the state file as it is now on disk.
    kvl::updates::Preferences diskPrefs() const { return Service::prefs (disk(), false); }

    /** Waits until a pass has rewritten the state file, then waits for one more pass. */
    bool waitForRewrite (const juce::String& before)
    {
        // Compares the whole file text with the earlier copy, so any rewrite counts, even one that
        // changes only key order or spacing; returns false if waitUntil gives up first.
        return waitUntil ([&] { return stateFile().existsAsFile() && stateFile().loadFileAsString() != before; });
    }

    // Waits for a finished check, that is a status that is neither empty nor "Checking...". The
    // result of the wait is ignored, so on a timeout the current status is returned and the
    // caller's comparison fails instead.
    juce::String statusWhenDone()
    {
        waitUntil ([&] {
            const auto status = snapshotOf (*service).status;
            return status.isNotEmpty() && status != "Checking...";
        }, 10000);
        return snapshotOf (*service).status;
    }

    TemporaryHome home;
    LocalHttpServer server;
    std::unique_ptr<Service> service;
};

//==============================================================================
class UpdateFetch : public ServiceFixture {};

// Each case gets its own prefix so the server can tell the requests apart. A body of exactly 65536
// bytes is still returned, one byte more yields nothing, and so do any non-200 status, invalid
// UTF-8 and an embedded NUL.
TEST_F (UpdateFetch, OnlyA200WithinTheSizeLimitYieldsTheBody)
{
    // The two bodies straddle the feed size limit by one byte: 65536 passes and 65537 fails.
    const std::string limitBody (65536, 'x');
    const std::string overLimitBody (65537, 'x');
    struct Case
    {
        const char* name;
        LocalHttpServer::Route route;
        std::string expected;
    };
    // An empty expected string means fetch() gave up and returned an empty body.
    const Case cases[] = {
        { "feed", LocalHttpServer::answer (200, offeringFeed()), offeringFeed() },
        { "65536 bytes", LocalHttpServer::answer (200, limitBody), limitBody },
        { "65537 bytes", LocalHttpServer::answer (200, overLimitBody), {} },
        { "not found", LocalHttpServer::answer (404, offeringFeed()), {} },
        { "redirect", LocalHttpServer::answer (301, {}, "Location: /c0" + feedPath + "\r\n"), {} },
        { "invalid UTF-8", LocalHttpServer::answer (200, "{\"a\": \"\xff\xfe\"}"), {} },
        { "NUL byte", LocalHttpServer::answer (200, std::string ("{}\0{}", 5)), {} },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto prefix = "/c" + std::to_string (i);
        // A Service used only for fetch(), never shown, so no background pass is involved.
        Service fetcher (testConfig (serveFeedAt (prefix, cases[i].route)));

        EXPECT_EQ (fetcher.fetch().toStdString(), cases[i].expected) << cases[i].name;
        // Every request, including the failing ones, must be a plain GET for the case's own path
        // over HTTP/1.1.
        EXPECT_EQ (server.lastRequestLine(), "GET " + prefix + feedPath + " HTTP/1.1") << cases[i].name;
    }

    // The redirect case points at "/c0"; only the first case's own fetch may reach that path, so a
    // count of two would mean the 301 was followed.
    EXPECT_EQ (server.requestCount ("/c0" + feedPath), 1) << "the redirect was followed";
}

TEST_F (UpdateFetch, RefusedConnectionFailsAtOnce)
{
    // Nothing listens on this port, so the connection is refused and fetch must return empty in
    // well under the watchdog time.
    Service fetcher (testConfig ("http://127.0.0.1:" + juce::String (LocalHttpServer::refusedPort())));

    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE (fetcher.fetch().isEmpty());
    EXPECT_LT (secondsSince (started), 2.0);
}

TEST_F (UpdateFetch, ServerThatNeverAnswersIsGivenUpWithinTheWatchdogTime)
{
    Service fetcher (testConfig (serveFeedAt ("/silent", LocalHttpServer::silent())));

    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE (fetcher.fetch().isEmpty());
    // The bound leaves room above the five-second watchdog; a single connection shows no retry was
    // made after the timeout.
    EXPECT_LT (secondsSince (started), 6.5);
    EXPECT_EQ (server.connectionCount(), 1);
}

TEST_F (UpdateFetch, TransferThatNeverEndsIsCancelledByTheWatchdogAfterFiveSeconds)
{
    Service fetcher (testConfig (serveFeedAt ("/trickle", LocalHttpServer::trickle())));

    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE (fetcher.fetch().isEmpty());
    const auto elapsed = secondsSince (started);
    // A body that keeps trickling never completes, so the lower bound proves the watchdog, not an
    // idle timeout, ended the transfer.
    EXPECT_GE (elapsed, 4.9);
    EXPECT_LT (elapsed, 6.5);
}

TEST_F (UpdateFetch, DestroyingTheServiceDuringARequestReturnsPromptly)
{
    // The route never answers, so the check started here stays blocked in its request.
    start (testConfig (serveFeedAt ("/silent", LocalHttpServer::silent())));
    service->action (Action::CheckNow, 0);
    ASSERT_TRUE (waitUntil ([&] { return server.connectionCount() == 1; }));
    // Lets the request get past connecting, so destruction has to interrupt a request that is
    // waiting for an answer.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));   // the request is waiting for an answer

    const auto started = std::chrono::steady_clock::now();
    service.reset();
    EXPECT_LT (secondsSince (started), 1.5);
    // Still one connection after destruction: tearing down did not start another request.
    EXPECT_EQ (server.connectionCount(), 1);
}

//==============================================================================
class UpdateCheck : public ServiceFixture {};

// Every case starts from a fresh cache whose release is both skipped and snoozed, so any offer
// afterwards must come from the user's check. A failed check writes an empty feed and fetchedAt 0;
// a successful one keeps the fetched feed and stamps fetchedAt with now.
TEST_F (UpdateCheck, TheUsersCheckReportsItsOutcomeAndEmptiesTheCacheOnFailure)
{
    struct Case
    {
        const char* name;
        LocalHttpServer::Route route;
        // Passed to testConfig; -1 is the value the case named "this platform's client" uses.
        int macOSVersion;
        const char* status;
        juce::int64 offered;   // 0: nothing
    };
    const Case cases[] = {
        { "newer compatible release", LocalHttpServer::answer (200, offeringFeed()), 140000, "Update available", 2 },
        { "this platform's client", LocalHttpServer::answer (200, offeringFeed()), -1, "No compatible update available.", 0 },
        { "not found", LocalHttpServer::answer (404, offeringFeed()), 140000, "Unable to check. Try again later.", 0 },
        { "redirect", LocalHttpServer::answer (301, {}, "Location: /elsewhere\r\n"), 140000, "Unable to check. Try again later.", 0 },
        { "65537 bytes", LocalHttpServer::answer (200, std::string (65537, ' ')), 140000, "Unable to check. Try again later.", 0 },
        { "invalid feed", LocalHttpServer::answer (200, "{\"schemaVersion\": 2}"), 140000, "Unable to check. Try again later.", 0 },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        // Taken before the service starts; the check must stamp lastAttempt within kClockSlack of
        // this value.
        const auto now = nowSeconds();
        // A fresh cached feed, the release skipped and snoozed: nothing would be offered automatically.
        writeStateObject (stateFile(), object ({ { "feed", juce::String (offeringFeed()) },
                                                 { "fetchedAt", now - 10 },
                                                 { "skipped", integers ({ 2 }) },
                                                 { "snoozeUntil", now + 1000 } }));

        // The prefix includes the case index, so each case's URL and request count are its own.
        start (testConfig (serveFeedAt ("/c" + std::to_string (i), c.route), c.macOSVersion));
        service->action (Action::CheckNow, 0);

        EXPECT_EQ (statusWhenDone(), c.status) << c.name;
        // Read once, right after the status settles, for both the lastAttempt and the fetchedAt
        // checks below.
        const auto prefs = diskPrefs();
        EXPECT_NEAR ((double) prefs.lastAttempt, (double) now, kClockSlack) << c.name;

        if (c.offered != 0)
        {
            EXPECT_TRUE (waitUntil ([&] { return snapshotOf (*service).update.has_value(); })) << c.name;
            EXPECT_EQ (snapshotOf (*service).update->sequence, c.offered) << c.name;
        }
        else
        {
            // For cases that must not offer, several passes run first so a late offer would be
            // seen.
            letSomePassesRun();
            EXPECT_FALSE (snapshotOf (*service).update.has_value()) << c.name;
        }

        // The failure cases are told apart by their status text, so this string must match the one
        // in the table.
        if (juce::String (c.status) == "Unable to check. Try again later.")
        {
            EXPECT_EQ (prefs.fetchedAt, 0) << c.name;
            EXPECT_EQ (disk()["feed"].toString(), "") << c.name;
        }
        else
        {
            EXPECT_NEAR ((double) prefs.fetchedAt, (double) now, kClockSlack) << c.name;
            EXPECT_EQ (disk()["feed"].toString().toStdString(), offeringFeed()) << c.name;
        }

        service.reset();
        stateFile().deleteFile();
    }
}

// With checks disabled in the config, CheckNow reports the build's refusal and the server sees no
// request at all.
TEST_F (UpdateCheck, DisabledChecksSaySoAndRequestNothing)
{
    auto config = testConfig (serveFeedAt ("/off", LocalHttpServer::answer (200, offeringFeed())));
    config.checksEnabled = false;
    start (config);
    service->action (Action::CheckNow, 0);

    EXPECT_TRUE (waitUntil ([&] { return snapshotOf (*service).status == "Update checks are disabled in this build."; }));
    letSomePassesRun();
    EXPECT_EQ (server.requestCount ("/off" + feedPath), 0);
}

// Another instance holds the request lock, so the user's check waits as "Checking..." without
// fetching. Any dismissal, whether this instance's own (snooze, skip, automatic checks off, beta
// off) or a changed "dismissal" value from elsewhere, must end it as "Unable to check" without it
// fetching later once the lock is free.
TEST_F (UpdateCheck, ADismissalEndsAPendingCheckAsUnableToCheckWithoutARequest)
{
    enum class Dismissal { ownInTheSamePass, ownLater, anotherInstances };
    struct Case
    {
        const char* name;
        Dismissal dismissal;
        Action action;   // the command of an own dismissal
    };
    const Case cases[] = {
        { "snooze in the check's own pass", Dismissal::ownInTheSamePass, Action::Snooze },
        { "snooze", Dismissal::ownLater, Action::Snooze },
        { "skip", Dismissal::ownLater, Action::Skip },
        { "automatic checks off", Dismissal::ownLater, Action::DisableAutomatic },
        { "beta off", Dismissal::ownLater, Action::DisableBeta },
        { "another instance's dismissal", Dismissal::anotherInstances, Action::CheckNow },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        const auto path = "/c" + std::to_string (i) + feedPath;
        // Automatic checks off, so only the user's check could cause a request.
        writeStateObject (stateFile(), object ({ { "automatic", false } }));
        // Another instance is fetching: the check stays pending until the dismissal.
        auto fetchingElsewhere = std::make_unique<kvl::updates::FileLock> (stateFile().withFileExtension ("request.lock"));
        // The lock must really be held, or the check would fetch at once and the case would test
        // nothing.
        ASSERT_TRUE (fetchingElsewhere->isHeld());

        // Started hidden so that CheckNow, and in the first case the dismissal too, are both
        // queued before the first pass.
        start (testConfig (serveFeedAt ("/c" + std::to_string (i), LocalHttpServer::answer (200, offeringFeed()))), false);
        service->action (Action::CheckNow, 0);
        if (c.dismissal == Dismissal::ownInTheSamePass)
            service->action (c.action, 2);
        service->setVisible (true);

        if (c.dismissal != Dismissal::ownInTheSamePass)
        {
            // The check must first be seen pending and stay pending over several passes while the
            // request lock is held elsewhere.
            ASSERT_TRUE (waitUntil ([&] { return snapshotOf (*service).status == "Checking..."; }));
            letSomePassesRun();
            ASSERT_EQ (snapshotOf (*service).status, "Checking...");

            if (c.dismissal == Dismissal::ownLater)
            {
                service->action (c.action, 2);
            }
            else
            {
                std::unique_ptr<kvl::updates::FileLock> stateLock;
                // Retries until the service's pass has let go of the state lock. The lock is held
                // while the file is rewritten and released when the block ends.
                ASSERT_TRUE (waitUntil ([&] {
                    stateLock = std::make_unique<kvl::updates::FileLock> (stateFile().withFileExtension ("lock"));
                    return stateLock->isHeld();
                }));
                auto state = disk();
                // A fresh random UUID always differs from any stored dismissal, which is how
                // another instance's dismissal shows up in the shared state.
                state.getDynamicObject()->setProperty ("dismissal", juce::Uuid().toString());
                writeStateObject (stateFile(), state);
            }
        }

        EXPECT_TRUE (waitUntil ([&] { return snapshotOf (*service).status == "Unable to check. Try again later."; }))
            << snapshotOf (*service).status;
        // Freeing the request lock after the check ended must not let it fetch late.
        fetchingElsewhere.reset();
        letSomePassesRun();
        EXPECT_EQ (server.requestCount (path), 0);
        EXPECT_EQ (snapshotOf (*service).status, "Unable to check. Try again later.");

        service.reset();
        stateFile().deleteFile();
    }
}

// The notes hold 25000 "é", 50000 bytes in the feed, but 25000 × 6 = 150000 bytes once escaped,
// above the 131072-byte state limit. The fetch succeeds, yet caching it must fail as "Unable to
// check" while the stored preferences survive and the file stays within the limit.
TEST_F (UpdateCheck, FeedThatWouldOutgrowTheStateFileIsNotCached)
{
    // Within the feed's 65536 bytes, but every "é" takes six bytes once escaped into the state file.
    FeedEntry entry;
    juce::String notes;
    for (int i = 0; i < 25000; ++i)
        notes << juce::String::fromUTF8 ("\xc3\xa9");
    entry.extra = "\"notes\": \"" + notes.toStdString() + "\"";
    const auto feed = feedOf ({ entry });
    // The feed itself must stay within the 65536-byte fetch limit, so only the caching step can
    // fail.
    ASSERT_LE (feed.size(), 65536u);

    // A recent attempt keeps the first pass from fetching on its own before the user's check arrives.
    writeStateObject (stateFile(), object ({ { "beta", true }, { "lastAttempt", nowSeconds() - 10 } }));
    start (testConfig (serveFeedAt ("/big", LocalHttpServer::answer (200, feed))));
    service->action (Action::CheckNow, 0);

    EXPECT_EQ (statusWhenDone(), "Unable to check. Try again later.");
    letSomePassesRun();
    EXPECT_LE (stateFile().getSize(), kvl::updates::kStateSizeLimit);
    // A rejected cache write must not replace the state with defaults: beta and lastAttempt come
    // from the prior state and the check.
    EXPECT_TRUE (diskPrefs().beta) << "the preferences were lost";
    EXPECT_GT (diskPrefs().lastAttempt, 0);
    // Exactly one request: the failed cache does not make a later pass fetch again.
    EXPECT_EQ (server.requestCount ("/big" + feedPath), 1);
}

// The first answer arrives while the state lock is held elsewhere. The check must stay
// "Checking..." and fetch again once the lock is free, rather than report a failure, and the
// skipped release must still be offered because the user asked.
TEST_F (UpdateCheck, AnAnswerThatFindsTheStateBusyIsFetchedAgainNotReportedAsFailed)
{
    // Another instance's pass holds the state lock at the moment the first answer arrives, as when two
    // instances check at once.
    std::mutex heldMutex;
    std::unique_ptr<kvl::updates::FileLock> heldElsewhere;
    bool tookLock = false;
    auto route = LocalHttpServer::answer (200, offeringFeed());
    // Runs on the server's thread before it answers. The mutex guards the lock and the flag
    // against the test thread, and the flag limits the lock to the first answer.
    route.beforeAnswer = [&] {
        const std::lock_guard<std::mutex> lock (heldMutex);
        if (! tookLock)
            heldElsewhere = std::make_unique<kvl::updates::FileLock> (stateFile().withFileExtension ("lock"));
        tookLock = true;
    };
    // Automatic checks off and release 2 skipped, so only the user's check can fetch or offer
    // anything.
    writeStateObject (stateFile(), object ({ { "automatic", false }, { "skipped", integers ({ 2 }) } }));
    start (testConfig (serveFeedAt ("/busy", route)));
    service->action (Action::CheckNow, 0);

    ASSERT_TRUE (waitUntil ([&] { return server.requestCount ("/busy" + feedPath) == 1; }));
    letSomePassesRun();
    {
        const std::lock_guard<std::mutex> lock (heldMutex);
        // The hook must have run and its lock must still be held, or the "Checking..." expectation
        // proves nothing.
        ASSERT_TRUE (heldElsewhere != nullptr && heldElsewhere->isHeld());
        EXPECT_EQ (snapshotOf (*service).status, "Checking...");
        heldElsewhere.reset();
    }

    EXPECT_EQ (statusWhenDone(), "Update available");
    // Two requests: the first answer, which found the state busy, and the retry after the lock was
    // freed.
    EXPECT_EQ (server.requestCount ("/busy" + feedPath), 2);
    EXPECT_TRUE (waitUntil ([&] { return snapshotOf (*service).update.has_value(); })) << "the skipped release is offered by hand";
    EXPECT_NEAR ((double) diskPrefs().fetchedAt, (double) nowSeconds(), kClockSlack);
}

//==============================================================================
class UpdateAutomatic : public ServiceFixture {};

// With no state file the first pass finds no fresh cache and fetches; the 404 leaves fetchedAt at
// 0 but stamps lastAttempt, which keeps later passes from fetching again within the hour.
TEST_F (UpdateAutomatic, StaleCacheIsRequestedOnceAndNotAgainWithinTheHour)
{
    start (testConfig (serveFeedAt ("/gone", LocalHttpServer::answer (404))));

    EXPECT_TRUE (waitUntil ([&] { return server.requestCount ("/gone" + feedPath) == 1; }));
    letSomePassesRun();
    EXPECT_EQ (server.requestCount ("/gone" + feedPath), 1);
    EXPECT_NEAR ((double) diskPrefs().lastAttempt, (double) nowSeconds(), kClockSlack);
    EXPECT_EQ (diskPrefs().fetchedAt, 0);
}

// A feed fetched 60 seconds ago counts as fresh, so its release is offered from the cache with no
// request.
TEST_F (UpdateAutomatic, FreshCacheIsOfferedWithoutARequest)
{
    writeStateObject (stateFile(), object ({ { "feed", juce::String (offeringFeed()) }, { "fetchedAt", nowSeconds() - 60 } }));
    start (testConfig (serveFeedAt ("/feed", LocalHttpServer::answer (200, offeringFeed()))));

    EXPECT_TRUE (waitUntil ([&] { return snapshotOf (*service).update.has_value(); }));
    letSomePassesRun();
    EXPECT_EQ (server.requestCount ("/feed" + feedPath), 0);
}

TEST_F (UpdateAutomatic, NothingIsRequestedWhileNoNoticeShows)
{
    // Automatic checks start off so the first visible pass has no reason to fetch.
    writeStateObject (stateFile(), object ({ { "automatic", false } }));
    start (testConfig (serveFeedAt ("/feed", LocalHttpServer::answer (200, offeringFeed()))));
    // "skipped" appears once a pass has written the state, so the service has been shown and has
    // run at least once.
    ASSERT_TRUE (waitUntil ([&] { return disk().hasProperty ("skipped"); }));

    service->setVisible (false);
    service->action (Action::EnableAutomatic, 0);
    // Commands still reach the file while hidden, yet turning automatic checks on must not fetch
    // until a notice shows again.
    ASSERT_TRUE (waitUntil ([&] { return diskPrefs().automatic; }));
    letSomePassesRun();
    EXPECT_EQ (server.requestCount ("/feed" + feedPath), 0);
}

namespace
{
/** A feed whose one release carries notes of accented text, which the state file stores escaped at six
    bytes a letter, padded so that the state a first fetch makes of `before` takes exactly stateBytes. */
std::string feedStoredIn (size_t stateBytes, const juce::var& before)
{
    // Builds a one-release feed whose notes are a run of accented letters followed by plain 'x'
    // padding.
    const auto feedWithNotes = [] (size_t accented, size_t plain)
    {
        std::string notes;
        for (size_t i = 0; i < accented; ++i)
            notes += "\xc3\xa9";
        FeedEntry entry;
        entry.extra = "\"notes\": \"" + notes + std::string (plain, 'x') + "\"";
        return feedOf ({ entry });
    };
    // Mimics the state a first fetch writes: lastAttempt and fetchedAt set to now, the preferences
    // written back and the feed stored, then measured as UTF-8 bytes of the state text.
    const auto storedBytes = [&before] (const std::string& feed)
    {
        auto state = before.clone();
        auto prefs = Service::prefs (state, false);
        prefs.lastAttempt = prefs.fetchedAt = nowSeconds();
        Service::putPrefs (state, prefs);
        state.getDynamicObject()->setProperty ("feed", juce::String::fromUTF8 (feed.data(), (int) feed.size()));
        return kvl::updates::stateText (state).getNumBytesAsUTF8();
    };

    // Letters fill all but 4000 bytes, six stored bytes each; the shortfall is then made up with
    // 'x', one stored byte each. For 131072 - 35 = 131037 bytes that is 127037 / 6 = 21172
    // letters. The unpadded state must not exceed stateBytes or the size_t subtraction wraps.
    const size_t accented = (stateBytes - 4000) / 6;
    return feedWithNotes (accented, stateBytes - storedBytes (feedWithNotes (accented, 0)));
}
} // namespace

// Each case leaves a set number of bytes between the freshly cached state and the limit, then
// pushes 128 widest skips, beta, a presentation and automatic checks off through many passes. A
// feed is cached only when all of that fits; in every case it is fetched once, and the file never
// exceeds the limit.
TEST_F (UpdateAutomatic, FeedNearTheStateSizeLimitIsRequestedOnceAndKeepsOfferAndPreferencesSteady)
{
    // Passes can add about 3 KB to the state after a fetch: the lease, a dismissal, the widest times and
    // 128 skipped sequences. A feed that leaves less room must not be cached, or the file outgrows its
    // limit, the next reader drops the whole state and the feed is requested again.
    struct Case
    {
        const char* name;
        // Room for the later growth the opening comment lists, about 3 KB.
        size_t roomLeft;   // bytes between the state as the fetch stores it and the 131072-byte limit
        bool cached;
    };
    const Case cases[] = {
        { "35 bytes left: not even the lease fits", 35, false },
        { "2700 bytes left: the lease fits, 128 skips do not", 2700, false },
        { "3100 bytes left: everything fits", 3100, true },
    };
    // The widest skipped value has the most digits, so 128 of them give the largest "skipped"
    // array the state can hold.
    const auto widest = std::numeric_limits<juce::int64>::max();

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        // Every key a pass writes is already present at its default, so a pass's own rewrite adds
        // nothing beyond what the cases measure.
        const auto before = object ({ { "automatic", true }, { "beta", false }, { "lastAttempt", 0 }, { "fetchedAt", 0 },
                                      { "shownAt", 0 }, { "snoozeUntil", 0 }, { "skipped", integers ({}) },
                                      { "owner", juce::String() }, { "presented", false } });
        // The exact byte size of the state as the fetch will store it, limit minus the case's
        // room.
        const auto stored = static_cast<size_t> (kvl::updates::kStateSizeLimit) - c.roomLeft;
        const auto feed = feedStoredIn (stored, before);
        ASSERT_LE (feed.size(), 65536u);
        writeStateObject (stateFile(), before);

        const auto path = stateFile();
        const auto prefix = "/room" + std::to_string (i);
        start (testConfig (serveFeedAt (prefix, LocalHttpServer::answer (200, feed))));

        std::atomic<bool> watching { true };
        int offerChanges = 0;
        juce::int64 largestFile = 0;
        // Polls every 5 ms, counting each flip of the snapshot's offer and the largest size the
        // file reaches.
        std::thread monitor ([&] {
            bool offered = false;
            while (watching.load())
            {
                if (snapshotOf (*service).update.has_value() != offered)
                {
                    offered = ! offered;
                    ++offerChanges;
                }
                largestFile = std::max (largestFile, path.getSize());
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
        });

        // No ASSERT while the monitor runs: leaving the test would destroy a joinable thread.
        size_t sizeOnArrival = 0;
        bool leasedOnArrival = false;
        // Waits until the feed reaches the file, noting the file's size and whether a lease was
        // already written at that moment.
        EXPECT_TRUE (waitUntil ([&] {
            const auto text = wholeFile (path);
            const auto state = kvl::updates::parseState (text);
            sizeOnArrival = text.getNumBytesAsUTF8();
            leasedOnArrival = state.hasProperty ("leaseUntil");
            return state.hasProperty ("feed");
        }));
        // Without a lease in the file yet, its size must equal the target, confirming
        // feedStoredIn's arithmetic.
        if (c.cached && ! leasedOnArrival)
        {
            EXPECT_EQ (sizeOnArrival, stored) << "the row is not where it claims to be";
        }

        // The user's choices arrive over many passes, each pass writing the state again.
        service->action (Action::EnableBeta, 0);
        // 16 bursts of 8 skips give 128, each burst followed by two pass intervals, so the file is
        // rewritten many times as the list grows.
        for (int burst = 0; burst < 16; ++burst)
        {
            for (int skip = 0; skip < 8; ++skip)
                service->action (Action::Skip, widest);
            std::this_thread::sleep_for (kTestPassInterval * 2);
        }
        // Presented is sent for release 2, the one the feed offers.
        service->action (Action::Presented, 2);
        letSomePassesRun();
        // Taken before automatic checks go off, because that command withdraws any offer.
        const bool offeredUntilAutomaticOff = snapshotOf (*service).update.has_value();
        service->action (Action::DisableAutomatic, 0);
        EXPECT_TRUE (waitUntil ([&] { return ! diskPrefs().automatic; }));
        letSomePassesRun();

        // The monitor is stopped and joined before any check that could end the test early.
        watching.store (false);
        monitor.join();

        EXPECT_EQ (server.requestCount (prefix + feedPath), 1);
        EXPECT_LE (largestFile, kvl::updates::kStateSizeLimit);
        EXPECT_EQ (offeredUntilAutomaticOff, c.cached);
        // A cached feed must turn the offer on once and off once, at automatic checks off; an
        // uncached one must never offer.
        EXPECT_EQ (offerChanges, c.cached ? 2 : 0) << "on when cached, off at automatic checks off, nothing between";
        EXPECT_EQ (disk()["feed"].toString() == juce::String::fromUTF8 (feed.data(), (int) feed.size()), c.cached);

        const auto prefs = diskPrefs();
        EXPECT_TRUE (prefs.beta);
        EXPECT_FALSE (prefs.automatic);
        // All 128 skips are kept, none dropped, even when the feed could not stay cached.
        EXPECT_EQ (prefs.skipped, std::vector<juce::int64> (128, widest));
        EXPECT_GT (prefs.lastAttempt, 0);

        service.reset();
        stateFile().deleteFile();
    }
}

//==============================================================================
class UpdateStateFile : public ServiceFixture {};

namespace
{
/** Every key a pass writes, as it writes them, so a pass that reads this text has nothing to change. */
const std::string allKeysAutomaticOff = "{\"automatic\": false, \"beta\": false, \"lastAttempt\": 0, \"fetchedAt\": 0, "
                                        "\"shownAt\": 0, \"snoozeUntil\": 0, \"skipped\": [], \"owner\": \"\", "
                                        "\"presented\": false, \"pad\": \"";

// Pads with 'x' so the whole text is exactly size bytes, closing the pad string and the object;
// size must be at least the head plus two bytes.
std::string paddedTo (size_t size, const std::string& head)
{
    const std::string tail = "\"}";
    return head + std::string (size - head.size() - tail.size(), 'x') + tail;
}
} // namespace

// A file of exactly 131072 bytes is within the limit: its automatic false is honoured, and a pass
// that finds nothing to change leaves it byte-for-byte the same size.
TEST_F (UpdateStateFile, OneOf131072BytesIsReadAndLeftAsItIs)
{
    const auto text = paddedTo (131072, allKeysAutomaticOff);
    stateFile().replaceWithData (text.data(), text.size());
    auto config = testConfig ({});
    // Checks disabled, so no pass fetches and nothing but the state file matters.
    config.checksEnabled = false;
    start (config);

    // The snapshot starts with automatic on, so seeing it off proves the file was read.
    EXPECT_TRUE (waitUntil ([&] { return ! snapshotOf (*service).automatic; }));
    letSomePassesRun();
    EXPECT_FALSE (snapshotOf (*service).automatic);
    EXPECT_EQ (stateFile().getSize(), 131072);
}

// Each case writes raw text as the state, starts a service, waits for a pass to rewrite the file
// and then checks the rewritten state and the snapshot.
TEST_F (UpdateStateFile, EachKindOfStoredTextIsReadAsTheRulesSay)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::function<void (const juce::var& disk, const kvl::updates::Snapshot&, juce::int64 now)> check;
    };
    // Seconds ahead of now, as decimal text for building the JSON literals.
    const auto ahead = [] (juce::int64 s) { return juce::String (nowSeconds() + s); };

    const Case cases[] = {
        { "131073 bytes is replaced by a fresh state", paddedTo (131073, allKeysAutomaticOff),
          [] (const juce::var& d, const kvl::updates::Snapshot& s, juce::int64) {
              EXPECT_TRUE (s.automatic);
              EXPECT_TRUE (Service::prefs (d, false).automatic);
              // One byte over the limit: the whole state, padding included, is discarded and
              // replaced with defaults.
              EXPECT_FALSE (d.hasProperty ("pad"));
          } },
        { "broken JSON is replaced", "{\"automatic\": false, \"beta\": tru",
          [] (const juce::var& d, const kvl::updates::Snapshot& s, juce::int64) {
              EXPECT_TRUE (s.automatic);
              EXPECT_TRUE (d.isObject());
              EXPECT_TRUE (Service::prefs (d, false).automatic);
          } },
        { "an array is replaced", "[false, true]",
          [] (const juce::var& d, const kvl::updates::Snapshot&, juce::int64) {
              EXPECT_TRUE (Service::prefs (d, false).automatic);
          } },
        { "wrong kinds read as defaults",
          "{\"automatic\": \"false\", \"beta\": 1, \"lastAttempt\": \"12\", \"fetchedAt\": 1.5, \"shownAt\": true,"
          " \"snoozeUntil\": null, \"skipped\": [3, \"4\", 5.5, -6, {}, 9000000000]}",
          [] (const juce::var& d, const kvl::updates::Snapshot& s, juce::int64) {
              // Values of the wrong JSON type read as the defaults. In "skipped" only whole
              // numbers stay, negative or above 32 bits included; the string, the fraction and the
              // object are dropped.
              const auto p = Service::prefs (d, false);
              EXPECT_TRUE (p.automatic);
              EXPECT_TRUE (s.automatic);
              EXPECT_FALSE (p.beta);
              EXPECT_EQ (p.lastAttempt, 0);
              EXPECT_EQ (p.fetchedAt, 0);
              EXPECT_EQ (p.shownAt, 0);
              EXPECT_EQ (p.snoozeUntil, 0);
              EXPECT_EQ (p.skipped, (std::vector<juce::int64> { 3, -6, 9000000000 }));
          } },
        { "unknown keys are kept, escaped pairs joined",
          "{\"colour\": {\"deep\": [1, \"two\", {\"x\": null}]}, \"note\": \"caf\\u00e9 \\uD83E\\uDDC3\\ttab\","
          " \"big\": 12345678901234, \"bell\": \"a\\u0007b\"}",
          [] (const juce::var& d, const kvl::updates::Snapshot&, juce::int64) {
              // Keys the service does not know survive the rewrite unchanged, nested structure
              // included, and escaped surrogate pairs decode to one character.
              EXPECT_EQ (juce::JSON::toString (d["colour"], true), "{\"deep\": [1, \"two\", {\"x\": null}]}");
              EXPECT_EQ (d["note"].toString(), juce::String::fromUTF8 ("caf\xc3\xa9 \xf0\x9f\xa7\x83\ttab"));
              EXPECT_EQ (static_cast<juce::int64> (d["big"]), 12345678901234);
              EXPECT_EQ (d["bell"].toString(), juce::String ("a\ab"));
          } },
        { "times ahead of the clock are cut back",
          "{\"lastAttempt\": " + ahead (500).toStdString() + ", \"fetchedAt\": " + ahead (500).toStdString()
              + ", \"shownAt\": " + ahead (500).toStdString() + ", \"snoozeUntil\": " + ahead (10 * 86400).toStdString() + "}",
          [] (const juce::var& d, const kvl::updates::Snapshot&, juce::int64 now) {
              // Times ahead of the clock are cut: lastAttempt and shownAt to now, fetchedAt back
              // to 0, and a 10-day snooze to now plus three days, 3 × 86400 = 259200 seconds.
              const auto p = Service::prefs (d, false);
              EXPECT_NEAR ((double) p.lastAttempt, (double) now, kClockSlack);
              EXPECT_EQ (p.fetchedAt, 0);
              EXPECT_NEAR ((double) p.shownAt, (double) now, kClockSlack);
              EXPECT_NEAR ((double) p.snoozeUntil, (double) (now + 259200), kClockSlack);
          } },
        { "a snooze within three days stands",
          "{\"snoozeUntil\": " + ahead (2 * 86400).toStdString() + "}",
          [] (const juce::var& d, const kvl::updates::Snapshot&, juce::int64 now) {
              // Two days is within the three-day cap, so the snooze is kept as written.
              EXPECT_NEAR ((double) Service::prefs (d, false).snoozeUntil, (double) (now + 2 * 86400), kClockSlack);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        stateFile().replaceWithData (c.text.data(), c.text.size());
        // Confirms the exact bytes reached disk before a pass can read them.
        ASSERT_EQ (stateFile().getSize(), (juce::int64) c.text.size());
        // Kept so waitForRewrite can tell when a pass has written the file again.
        const auto before = stateFile().loadFileAsString();

        auto config = testConfig ({});
        config.checksEnabled = false;   // only the state file is at stake
        start (config);
        ASSERT_TRUE (waitForRewrite (before));
        letSomePassesRun();

        const auto afterPass = disk();
        // Every rewritten state carries "skipped", even when the input lacked it or was thrown
        // away.
        EXPECT_TRUE (afterPass.hasProperty ("skipped"));
        c.check (afterPass, snapshotOf (*service), nowSeconds());

        service.reset();
        stateFile().deleteFile();
    }
}

// The state path holds a pipe, a link to a device, a socket or a directory. Passes must still take
// commands, the worker must not hang in open, and shutdown must stay prompt; non-directories end
// up replaced by a fresh regular state file.
TEST_F (UpdateStateFile, SomethingElseInItsPlaceNeitherBlocksNorStopsTheService)
{
    using Kind = NonRegularFile::Kind;

    for (const auto kind : { Kind::namedPipe, Kind::linkToDevice, Kind::unixSocket, Kind::emptyDirectory, Kind::directoryWithContent })
    {
        SCOPED_TRACE (nameOf (kind));
        const bool isDirectory = kind == Kind::emptyDirectory || kind == Kind::directoryWithContent;
        // Its destructor is expected to remove the hostile entry; the loop also deletes
        // recursively at the end of each case.
        const NonRegularFile hostile (kind, stateFile());
        ASSERT_TRUE (hostile.made());

        auto config = testConfig ({});
        config.checksEnabled = false;   // only the state file is at stake
        start (config);
        service->action (Action::EnableBeta, 0);
        // EnableBeta is queued first; the status from CheckNow then shows a pass has run.
        service->action (Action::CheckNow, 0);

        // A pass took the commands: the worker is neither stuck in open nor gone.
        EXPECT_TRUE (waitUntil ([&] { return snapshotOf (*service).status == "Update checks are disabled in this build."; }));

        if (isDirectory)
        {
            letSomePassesRun();
            EXPECT_TRUE (hostile.stillThere()) << "nothing takes a directory's place";
        }
        else
        {
            // Read as an empty state, and a fresh state file written in its place.
            EXPECT_TRUE (waitUntil ([&] { return isRegularFile (stateFile()) && diskPrefs().beta; }));
            EXPECT_TRUE (snapshotOf (*service).beta);
        }

        // Releases anything blocked on the hostile entry before the service is destroyed, so the
        // timing bound measures only shutdown.
        hostile.unblockReaders();
        const auto started = std::chrono::steady_clock::now();
        service.reset();
        EXPECT_LT (secondsSince (started), 1.5);

        // Writes that failed at the rename took their temporary files with them.
        EXPECT_TRUE (kvl::updates::updateFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*temp*").isEmpty());
        stateFile().deleteRecursively();
    }
}

// Files matching the service's temporary-name pattern are stale leftovers, but only once no other
// instance holds the state lock. Names with another product prefix or an extra extension must
// never be removed.
TEST_F (UpdateStateFile, StaleTemporariesAreRemovedOnlyOnceNoLiveWriteCanBeUsingThem)
{
    writeStateObject (stateFile(), object ({ { "automatic", false } }));
    const auto folder = kvl::updates::updateFolder();
    const juce::StringArray stale { "quendle_temp1f3a_2c.json", "quendle_temp7fe3a01b.json" };
    const juce::StringArray others { "quendle-2_temp7fe3a01b.json", "quendle_temp7fe3a01b.json.bak" };
    for (const auto* names : { &stale, &others })
        for (const auto& name : *names)
            ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("{}"));

    // While another instance holds the state lock, its write may be using any of them.
    auto heldElsewhere = std::make_unique<kvl::updates::FileLock> (stateFile().withFileExtension ("lock"));
    ASSERT_TRUE (heldElsewhere->isHeld());
    start (testConfig ({}));
    letSomePassesRun();
    for (const auto& name : stale)
        EXPECT_TRUE (folder.getChildFile (name).existsAsFile()) << name;

    heldElsewhere.reset();
    for (const auto& name : stale)
        EXPECT_TRUE (waitUntil ([&] { return ! folder.getChildFile (name).exists(); })) << name;
    for (const auto& name : others)
        EXPECT_TRUE (folder.getChildFile (name).existsAsFile()) << name;
    // The stored preference survived while the cleanup ran.
    EXPECT_FALSE (diskPrefs().automatic);
}

//==============================================================================
class UpdateCommands : public ServiceFixture {};

// Starting from 128 skips (1 to 128), two skips of 7 are both kept and push out the two oldest,
// leaving 3 to 128 then 7, 7. A skip of 0 adds nothing to the list and only writes a dismissal.
TEST_F (UpdateCommands, SkipsKeepRepeatsDropTheOldestPast128AndAZeroOnlyDismisses)
{
    writeStateObject (stateFile(), object ({ { "skipped", integers (range (1, 128)) }, { "automatic", false } }));
    // Hidden, so all three skips are queued and reach the first pass together.
    start (testConfig ({}), false);
    service->action (Action::Skip, 7);
    service->action (Action::Skip, 7);
    service->action (Action::Skip, 0);
    service->setVisible (true);

    // The dismissal is written by the same pass as the skips, so once it appears the list is
    // final.
    ASSERT_TRUE (waitUntil ([&] { return disk()["dismissal"].toString().isNotEmpty(); }));
    auto expected = range (3, 128);
    expected.push_back (7);
    expected.push_back (7);
    EXPECT_EQ (diskPrefs().skipped, expected);
}

// Commands queued while hidden are applied in order: DisableBeta then EnableBeta leaves beta on,
// and Snooze sets now plus 259200 seconds.
TEST_F (UpdateCommands, PreferenceCommandsReachTheFileAndTheSnapshotInOrder)
{
    writeStateObject (stateFile(), object ({ { "automatic", false } }));
    start (testConfig ({}), false);
    service->action (Action::EnableAutomatic, 0);
    service->action (Action::DisableBeta, 0);
    service->action (Action::EnableBeta, 0);
    service->action (Action::Snooze, 0);
    // Taken just before the first pass can run, as the reference for the snooze time.
    const auto now = nowSeconds();
    service->setVisible (true);

    ASSERT_TRUE (waitUntil ([&] { return diskPrefs().snoozeUntil > 0; }));
    const auto prefs = diskPrefs();
    EXPECT_TRUE (prefs.automatic);
    EXPECT_TRUE (prefs.beta);
    EXPECT_NEAR ((double) prefs.snoozeUntil, (double) (now + 259200), kClockSlack);
    EXPECT_TRUE (waitUntil ([&] { return snapshotOf (*service).beta && snapshotOf (*service).automatic; }));

    service->action (Action::DisableAutomatic, 0);
    EXPECT_TRUE (waitUntil ([&] { return ! snapshotOf (*service).automatic && ! diskPrefs().automatic; }));
}

// While another instance holds the state lock, commands stay queued: neither the file nor the
// snapshot changes. Once the lock is released they land in their original order, with a later
// command after the earlier ones.
TEST_F (UpdateCommands, BusyStateLockKeepsCommandsQueuedInOrder)
{
    writeStateObject (stateFile(), object ({ { "automatic", false } }));
    auto heldElsewhere = std::make_unique<kvl::updates::FileLock> (stateFile().withFileExtension ("lock"));
    ASSERT_TRUE (heldElsewhere->isHeld());

    start (testConfig ({}));
    service->action (Action::Skip, 5);
    service->action (Action::Skip, 6);
    service->action (Action::EnableBeta, 0);
    letSomePassesRun();
    // Not even the snapshot shows beta, so queued commands are not applied in memory ahead of the
    // file.
    EXPECT_TRUE (diskPrefs().skipped.empty());
    EXPECT_FALSE (snapshotOf (*service).beta);

    service->action (Action::Skip, 8);
    heldElsewhere.reset();
    ASSERT_TRUE (waitUntil ([&] { return diskPrefs().skipped.size() == 3; }));
    EXPECT_EQ (diskPrefs().skipped, (std::vector<juce::int64> { 5, 6, 8 }));
    EXPECT_TRUE (diskPrefs().beta);
}

//==============================================================================
class UpdateLease : public ServiceFixture {};

// A stored lease of another instance blocks this one from claiming it and offering while it runs,
// up to 45 seconds ahead inclusive. A lease further ahead, or one already ended, is void and is
// taken over. A leaseAhead of 0 writes no owner and a lease time of 0.
TEST_F (UpdateLease, AStoredLeaseIsHonouredOnlyWhileItRunsAndLiesAtMost45SecondsAhead)
{
    struct Case
    {
        const char* name;
        juce::int64 leaseAhead;
        bool claimed;
    };
    const Case cases[] = {
        { "no lease", 0, true },
        { "running lease of another", 30, false },
        { "lease exactly 45 s ahead", 45, false },
        { "lease more than 45 s ahead is void", 100, true },
        { "lease ended a second ago", -1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto now = nowSeconds();
        const juce::String other = "another-instance";
        // A fresh cache with an offer, so the only thing deciding whether this instance offers is
        // the lease.
        writeStateObject (stateFile(), object ({ { "feed", juce::String (offeringFeed()) },
                                                 { "fetchedAt", now - 10 },
                                                 { "owner", c.leaseAhead != 0 ? other : juce::String() },
                                                 { "leaseUntil", c.leaseAhead != 0 ? now + c.leaseAhead : 0 } }));
        start (testConfig ({}));

        if (c.claimed)
        {
            // The pass publishes its offer and writes the file in either order: wait for both. The stored
            // lease names another owner until the claim is written.
            EXPECT_TRUE (waitUntil ([&] { return snapshotOf (*service).update.has_value(); }));
            EXPECT_TRUE (waitUntil ([&] { return disk()["owner"].toString().isNotEmpty() && disk()["owner"].toString() != other; }));
            const auto owner = disk()["owner"].toString();
            // A claiming instance writes its own 32-character owner id and a lease ending 45
            // seconds from now.
            EXPECT_EQ (owner.length(), 32);
            EXPECT_NE (owner, other);
            EXPECT_NEAR ((double) static_cast<juce::int64> (disk()["leaseUntil"]), (double) (now + 45), kClockSlack);
        }
        else
        {
            letSomePassesRun();
            EXPECT_FALSE (snapshotOf (*service).update.has_value());
            // When not claimed, the other instance stays recorded as owner.
            EXPECT_EQ (disk()["owner"].toString(), other);
        }

        service.reset();
        stateFile().deleteFile();
    }
}

// Once the owner reports it presented release 2, the file records presented and shownAt, and it
// keeps offering. Hiding the service must give the lease up, clear presented and withdraw the
// offer.
TEST_F (UpdateLease, OwnerThatPresentedKeepsOfferingAndGivesTheLeaseUpWhenHidden)
{
    writeStateObject (stateFile(), object ({ { "feed", juce::String (offeringFeed()) }, { "fetchedAt", nowSeconds() - 10 } }));
    start (testConfig ({}));
    ASSERT_TRUE (waitUntil ([&] { return snapshotOf (*service).update.has_value(); }));

    service->action (Action::Presented, 2);
    ASSERT_TRUE (waitUntil ([&] { return static_cast<bool> (disk()["presented"]); }));
    EXPECT_NEAR ((double) diskPrefs().shownAt, (double) nowSeconds(), kClockSlack);
    letSomePassesRun();
    EXPECT_TRUE (snapshotOf (*service).update.has_value()) << "the owner stopped offering what it presented";

    service->setVisible (false);
    EXPECT_TRUE (waitUntil ([&] { return disk()["owner"].toString().isEmpty(); }));
    EXPECT_FALSE (static_cast<bool> (disk()["presented"]));
    EXPECT_FALSE (snapshotOf (*service).update.has_value());
}

// Another instance holds a running lease, so a Presented command from this one must leave shownAt
// and presented untouched.
TEST_F (UpdateLease, PresentedFromAnInstanceThatIsNotTheOwnerChangesNothing)
{
    const auto now = nowSeconds();
    writeStateObject (stateFile(), object ({ { "feed", juce::String (offeringFeed()) }, { "fetchedAt", now - 10 },
                                             { "owner", "another-instance" }, { "leaseUntil", now + 30 } }));
    // Hidden at start so Presented is queued ahead of the first pass.
    start (testConfig ({}), false);
    service->action (Action::Presented, 2);
    service->setVisible (true);

    // "skipped" shows a pass has written the state, so the queued Presented has already been
    // handled.
    ASSERT_TRUE (waitUntil ([&] { return disk().hasProperty ("skipped"); }));
    EXPECT_EQ (diskPrefs().shownAt, 0);
    EXPECT_FALSE (static_cast<bool> (disk()["presented"]));
}

//==============================================================================
class UpdateLifecycle : public ServiceFixture {};

// A hidden service creates no folder and applies no command, even in its snapshot. The first show
// creates the state file and an empty lock file named after the product.
TEST_F (UpdateLifecycle, NothingIsTouchedUntilANoticeShows)
{
    start (testConfig ({}), false);
    service->action (Action::EnableBeta, 0);
    letSomePassesRun();
    EXPECT_FALSE (kvl::updates::updateFolder().exists());
    EXPECT_FALSE (snapshotOf (*service).beta);

    service->setVisible (true);
    EXPECT_TRUE (waitUntil ([&] { return stateFile().existsAsFile() && diskPrefs().beta; }));
    EXPECT_TRUE (kvl::updates::updateFolder().getChildFile ("quendle.lock").existsAsFile());
    EXPECT_EQ (kvl::updates::updateFolder().getChildFile ("quendle.lock").getSize(), 0);
}

// Eight services, each with its own queued skip, are shown at the same instant from separate
// threads. Every worker must survive the race to create the update folder and write its own skip.
TEST_F (UpdateLifecycle, InstancesFirstShownTogetherOnAFreshMachineAllKeepRunning)
{
    // Each makes the update folder at the same moment; losing that race must not end a worker.
    constexpr int instances = 8;
    std::vector<std::unique_ptr<Service>> services;
    for (int i = 0; i < instances; ++i)
    {
        services.push_back (std::make_unique<Service> (testConfig ({})));
        services.back()->action (Action::Skip, 100 + i);
    }

    // Threads spin on this flag so that all setVisible calls happen as close together as possible.
    std::atomic<bool> go { false };
    std::vector<std::thread> showers;
    for (auto& s : services)
        showers.emplace_back ([&go, &s] {
            while (! go.load())
                std::this_thread::yield();
            s->setVisible (true);
        });
    go.store (true);
    for (auto& t : showers)
        t.join();

    // One skip per service: a count of eight means no worker died in the race.
    EXPECT_TRUE (waitUntil ([&] { return diskPrefs().skipped.size() == (size_t) instances; }))
        << diskPrefs().skipped.size() << " of " << instances << " workers wrote";
    // Destroyed here so every worker stops before the fixture tears down the server and home.
    services.clear();
}

TEST_F (UpdateLifecycle, InvalidProductOrSequenceNeverStartsTheWorker)
{
    // Empty, leading hyphen, upper case, a space and 33 characters are all rejected; the valid
    // cases below allow 32 lower-case letters and digits and an inner hyphen.
    for (const auto& productId : { "", "-quendle", "Quendle", "que ndle", "abcdefghijklmnopqrstuvwxyz0123456" })
    {
        auto config = testConfig ({});
        config.productId = productId;
        // start replaces the previous case's service without a reset in between.
        start (config);
        service->action (Action::EnableBeta, 0);
        letSomePassesRun();
        EXPECT_FALSE (snapshotOf (*service).beta) << productId;
        EXPECT_FALSE (kvl::updates::updateFolder().exists()) << productId;
    }

    auto config = testConfig ({});
    // Client sequence 0 is refused the same way: the worker never runs, so the folder is never
    // made.
    config.client.sequence = 0;
    start (config);
    letSomePassesRun();
    EXPECT_FALSE (kvl::updates::updateFolder().exists());

    EXPECT_TRUE (Service::isValidProductId ("abcdefghijklmnopqrstuvwxyz012345"));
    EXPECT_TRUE (Service::isValidProductId ("q-1"));
}

// A regular file where ".config" should be a folder makes folder creation fail. The worker ends,
// the snapshot keeps its initial values and destruction is quick.
TEST_F (UpdateLifecycle, FolderThatCannotBeMadeEndsTheWorkerAndKeepsTheInitialSnapshot)
{
    home.path().getChildFile (".config").replaceWithText ("a file where the folder should be");
    start (testConfig ({}));
    service->action (Action::EnableBeta, 0);
    letSomePassesRun();

    EXPECT_FALSE (snapshotOf (*service).beta);
    const auto started = std::chrono::steady_clock::now();
    service.reset();
    EXPECT_LT (secondsSince (started), 0.5);
}

//==============================================================================
// Times at the extremes of what a state file can hold.

namespace
{
// The smallest 64-bit value is the one literal the tests treat as making the whole file invalid.
constexpr const char* kSmallestInt64 = "-9223372036854775808";   // beyond the reader's integers: the file is invalid
constexpr const char* kSmallestInt64Plus1 = "-9223372036854775807";
constexpr const char* kLargestInt64 = "9223372036854775807";

/** The JSON text of a state object with one key's value replaced by a literal the writer would not make. */
std::string withLiteral (const juce::var& state, const char* key, const std::string& literal)
{
    auto text = kvl::updates::stateText (state).toStdString();
    const auto marker = std::string ("\"") + key + "\": \"@\"";
    const auto at = text.find (marker);
    return text.replace (at, marker.size(), std::string ("\"") + key + "\": " + literal);
}
} // namespace

// Each case puts one extreme literal into lastAttempt or fetchedAt next to a cached feed. Only the
// largest integer in lastAttempt reads as now and holds the fetch back; every other case fetches
// at once. Either way lastAttempt ends at now and at most one request is made.
TEST_F (UpdateStateFile, ExtremeCheckTimesReadAsLongAgoOrAsNowSoAutomaticChecksKeepTheirSchedule)
{
    const struct { const char* key; std::string literal; bool fetchesNow; } cases[] = {
        { "lastAttempt", kSmallestInt64Plus1, true },
        { "lastAttempt", kSmallestInt64, true },
        { "lastAttempt", "-1", true },
        { "lastAttempt", "1e300", true },
        { "lastAttempt", "-1e300", true },
        { "lastAttempt", kLargestInt64, false },
        { "fetchedAt", kSmallestInt64Plus1, true },
        { "fetchedAt", "-1", true },
        { "fetchedAt", "1e300", true },
        { "fetchedAt", kLargestInt64, true },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (std::string (c.key) + " = " + c.literal);
        const auto prefix = "/t" + std::to_string (i);
        // No fetch and no attempt on record: only the extreme time could hold the check back.
        const auto state = object ({ { "feed", juce::String (offeringFeed()) }, { "lastAttempt", 0 }, { "fetchedAt", 0 }, { c.key, "@" } });
        const auto text = withLiteral (state, c.key, c.literal);
        stateFile().replaceWithData (text.data(), text.size());
        start (testConfig (serveFeedAt (prefix, LocalHttpServer::answer (200, offeringFeed()))));

        if (c.fetchesNow)
        {
            EXPECT_TRUE (waitUntil ([&] { return server.requestCount (prefix + feedPath) == 1 && diskPrefs().fetchedAt > 0; }));
            EXPECT_TRUE (waitUntil ([&] { return snapshotOf (*service).update.has_value(); }));
            EXPECT_NEAR ((double) diskPrefs().fetchedAt, (double) nowSeconds(), kClockSlack);
        }
        else
        {
            // With no fetch expected, waiting for the rewrite proves a pass read the extreme value
            // before requests are counted.
            ASSERT_TRUE (waitForRewrite (juce::String (text)));
            letSomePassesRun();
            EXPECT_EQ (server.requestCount (prefix + feedPath), 0);
        }
        // Either way the next automatic check is due an hour after now.
        EXPECT_NEAR ((double) diskPrefs().lastAttempt, (double) nowSeconds(), kClockSlack);
        letSomePassesRun();
        // A second request would mean the rewritten lastAttempt failed to hold the hourly
        // schedule.
        EXPECT_LE (server.requestCount (prefix + feedPath), 1);

        service.reset();
        stateFile().deleteFile();
    }
}

// Each case puts one extreme literal into shownAt, snoozeUntil or another owner's leaseUntil. The
// largest integer in shownAt or snoozeUntil holds the offer back and is written back as now or now
// plus three days. Every other value reads as long ago and offers. Every lease extreme, quoted
// strings too, is void, so this instance claims a lease 45 seconds ahead.
TEST_F (UpdateStateFile, ExtremeOfferTimesReadAsLongAgoOrAsAheadSoAutomaticOffersKeepTheirSchedule)
{
    const struct
    {
        const char* key;
        std::string literal;
        bool offersNow;
        // Empty when the case does not check what the pass writes back.
        std::optional<juce::int64> writtenAhead;   // the value the pass writes back, in seconds from now
    } cases[] = {
        { "shownAt", kSmallestInt64Plus1, true, {} },
        { "shownAt", kSmallestInt64, true, {} },
        { "shownAt", "-1", true, {} },
        { "shownAt", "1e300", true, {} },
        { "shownAt", "-1e300", true, {} },
        { "shownAt", kLargestInt64, false, 0 },
        { "snoozeUntil", kSmallestInt64Plus1, true, {} },
        { "snoozeUntil", "-1e300", true, {} },
        { "snoozeUntil", kLargestInt64, false, 259200 },
        { "snoozeUntil", "1e300", true, {} },
        // The lease of another instance: void at every extreme, so this one claims it.
        { "leaseUntil", kSmallestInt64Plus1, true, 45 },
        { "leaseUntil", kLargestInt64, true, 45 },
        { "leaseUntil", "-1", true, 45 },
        { "leaseUntil", "1e300", true, 45 },
        { "leaseUntil", "-1e300", true, 45 },
        { "leaseUntil", "1e9999", true, 45 },
        { "leaseUntil", "\"-9223372036854775808\"", true, 45 },
        { "leaseUntil", "\"99999999999999999999\"", true, 45 },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (std::string (c.key) + " = " + c.literal);
        const auto prefix = "/o" + std::to_string (i);
        const auto now = nowSeconds();
        // Fresh cache and a recent attempt, so no fetch is due and only the extreme value decides
        // whether an offer shows.
        const auto state = object ({ { "feed", juce::String (offeringFeed()) }, { "fetchedAt", now - 10 }, { "lastAttempt", now - 10 },
                                     { "owner", "another-instance" }, { c.key, "@" } });
        const auto text = withLiteral (state, c.key, c.literal);
        stateFile().replaceWithData (text.data(), text.size());
        start (testConfig (serveFeedAt (prefix, LocalHttpServer::answer (200, offeringFeed()))));

        if (c.offersNow)
        {
            EXPECT_TRUE (waitUntil ([&] { return snapshotOf (*service).update.has_value(); }));
        }
        else
        {
            ASSERT_TRUE (waitForRewrite (juce::String (text)));
            letSomePassesRun();
            EXPECT_FALSE (snapshotOf (*service).update.has_value());
        }

        if (c.writtenAhead.has_value())
        {
            // The pass publishes before it writes: wait for the file too.
            const auto written = [&] { return (double) kvl::updates::storedSeconds (disk()[c.key]); };
            const auto writtenAsExpected = [&] {
                // The written time must fall within kClockSlack of now plus the expected offset,
                // on either side.
                const auto gap = written() - (double) (nowSeconds() + *c.writtenAhead);
                return gap >= -(double) kClockSlack && gap <= (double) kClockSlack;
            };
            EXPECT_TRUE (waitUntil (writtenAsExpected))
                << juce::JSON::toString (disk()[c.key]);
        }

        service.reset();
        stateFile().deleteFile();
    }
}
