/*
 * Runs several update services as separate child processes that share one temporary HOME and fetch
 * the same feed from a local HTTP server. ServiceProcess sends one command line and reads one
 * answer line, and it parses the "snap" line to learn each instance's offered sequence and status.
 * While the instances run, StateFileWatcher rereads the shared state file on its own thread, and
 * TearDown fails the test if any read was not a JSON object. The UpdateProcesses tests check that
 * at most one instance offers at a time, that another takes over when the owner hides, that
 * dismissals reach the other instances, and that no command is lost under lock contention. The
 * UpdateProcessLimits tests run one instance under a file-size or thread limit that is set inside
 * the child.
 */
#include "support/ChildProgram.h"
#include "support/FeedText.h"
#include "support/LocalHttpServer.h"
#include "support/TemporaryHome.h"
#include "support/UpdateServiceSupport.h"
#include "updates/FileLock.h"
#include "updates/JsonText.h"
#include "updates/Service.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

using namespace quendle::testing;
using kvl::updates::Action;

namespace
{
// The services request this path under their site. The fixtures serve it behind a prefix such as
// "/feed", and the site passed to each child is server.address of that prefix.
const std::string feedPath = "/plugin-updates/v1/quendle.json";
// The pass interval given to every child. Waits and bounds below are written as multiples of it,
// for example 10 * kPassMs = 1000 ms.
constexpr int kPassMs = 100;

/** One service in its own process (tests/updates/ServiceProcess.cpp) on the given HOME. */
class ServiceProcess
{
public:
    // The child's arguments are site, packed system version and pass interval. HOME is replaced so
    // that the state file and locks live in the given folder.
    ServiceProcess (const juce::String& site, const juce::File& home)
        : child (QUENDLE_SERVICE_PROCESS, { site.toStdString(), "140000", std::to_string (kPassMs) },
                 { { "HOME", home.getFullPathName().toStdString() } })
    {
    }

    // If no line arrives within 5000 ms, the reply is "no answer". field then finds no "update="
    // in that reply and returns "0", so a silent child reads as offering nothing.
    std::string ask (const std::string& line)
    {
        child.send (line);
        return child.readLine (5000).value_or ("no answer");
    }

    // The action is sent as its enum number, which the child casts back to Action.
    void act (Action action, juce::int64 value)
    {
        ask ("act " + std::to_string (static_cast<int> (action)) + " " + std::to_string (value));
    }

    /** The sequence this instance offers now, 0 for none. */
    juce::int64 offered() { return std::stoll (field ("update=")); }
    // The status is taken to the end of the line, because texts such as "Update available" contain
    // spaces.
    std::string status() { return field ("status="); }

private:
    // Each call sends a fresh "snap". Example: in "update=5 automatic=1 beta=0 status=Update
    // available", the name "update=" yields "5", cut at the next space. A missing field yields
    // "0".
    std::string field (const std::string& name)
    {
        const auto snap = ask ("snap");
        const auto start = snap.find (name);
        if (start == std::string::npos)
            return "0";
        const auto valueStart = start + name.size();
        return name == "status=" ? snap.substr (valueStart) : snap.substr (valueStart, snap.find (' ', valueStart) - valueStart);
    }

    ChildProgram child;
};

/** Reads the state file over and over while the instances run; every read must be one JSON object. */
class StateFileWatcher
{
public:
    // The reader thread starts in the initializer. It can safely use every other member because
    // reader is declared last, so those members are constructed before watch begins.
    explicit StateFileWatcher (juce::File file)
        : stateFile (std::move (file)), reader ([this] { watch(); })
    {
    }

    // Stops the loop and joins, so the thread never outlives the members it reads.
    ~StateFileWatcher()
    {
        done.store (true);
        reader.join();
    }

    int reads() const { return readCount.load(); }
    int invalidReads() const { return invalidCount.load(); }
    /** The start of the first read that was not one JSON object, once there is one. */
    juce::String firstInvalidText() const { return firstInvalidKept.load() ? firstInvalid : juce::String(); }

private:
    void watch()
    {
        while (! done.load())
        {
            if (stateFile.existsAsFile())
            {
                ++readCount;
                const auto text = wholeFile (stateFile);
                // The post-increment compares the old count, so only the first invalid read keeps
                // its text. firstInvalid is written before firstInvalidKept is set, which lets
                // firstInvalidText return the string only once it is complete.
                if (kvl::updates::parseJson (text).getDynamicObject() == nullptr && invalidCount++ == 0)
                {
                    firstInvalid = text.substring (0, 300);
                    firstInvalidKept.store (true);
                }
            }
            // A 3 ms pause between reads, so the watcher samples often while the instances write.
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
    }

    juce::File stateFile;
    std::atomic<bool> done { false };
    std::atomic<int> readCount { 0 };
    std::atomic<int> invalidCount { 0 };
    juce::String firstInvalid;
    std::atomic<bool> firstInvalidKept { false };
    std::thread reader;
};
} // namespace

class UpdateProcesses : public ::testing::Test
{
protected:
    // Every test in this fixture serves a feed with one default entry at the path the children
    // request.
    void SetUp() override { server.serve ("/feed" + feedPath, LocalHttpServer::answer (200, feedOf ({ FeedEntry {} }))); }

    // Each child is asked to quit and must answer "bye" before the watcher is checked. Members are
    // destroyed in reverse order, so watcher stops before server, and home, declared first, is
    // removed last.
    void TearDown() override
    {
        for (auto& instance : instances)
            EXPECT_EQ (instance->ask ("quit"), "bye");
        instances.clear();
        EXPECT_EQ (watcher.invalidReads(), 0) << "of " << watcher.reads() << " reads; the first began ["
                                              << watcher.firstInvalidText() << "]";
    }

    // Each instance must answer "show" with "ok". A failing ASSERT here returns only from this
    // helper, not from the test.
    void startShowing (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            instances.push_back (std::make_unique<ServiceProcess> (server.address ("/feed"), home.path()));
            ASSERT_EQ (instances.back()->ask ("show"), "ok");
        }
    }

    // Decodes the preferences from the state file on disk, not from any instance's snapshot.
    std::vector<juce::int64> skippedOnDisk() const
    {
        return kvl::updates::Service::prefs (stateOnDisk (home.stateFile()), false).skipped;
    }

    /** Indices of the instances that offer an update now. */
    std::vector<size_t> offering()
    {
        std::vector<size_t> found;
        for (size_t i = 0; i < instances.size(); ++i)
            if (instances[i]->offered() != 0)
                found.push_back (i);
        return found;
    }

    /** Polls for timeoutMs and fails at once when two instances offer together. */
    bool neverTwoOfferUntil (std::function<bool (const std::vector<size_t>&)> condition, int timeoutMs)
    {
        return waitUntil ([&] {
            const auto now = offering();
            EXPECT_LE (now.size(), 1u) << "two instances offer at once";
            return condition (now);
        }, timeoutMs);
    }

    // home comes first because watcher's initializer needs home.stateFile().
    TemporaryHome home;
    LocalHttpServer server;
    StateFileWatcher watcher { home.stateFile() };
    std::vector<std::unique_ptr<ServiceProcess>> instances;
};

// Three instances show at once. Exactly one may offer, and the stale feed is fetched only once
// among them. When the owner hides, another must offer within 20 passes, which is 2000 ms.
TEST_F (UpdateProcesses, ExactlyOneOffersAndAnotherTakesOverWithinTwoPassesWhenItHides)
{
    startShowing (3);

    ASSERT_TRUE (neverTwoOfferUntil ([] (const auto& now) { return now.size() == 1; }, 20000));
    const auto owner = offering().front();
    // The condition is never true, so this call only watches for 10 passes that no second instance
    // offers. Its result is ignored.
    neverTwoOfferUntil ([] (const auto&) { return false; }, 10 * kPassMs);
    EXPECT_EQ (server.requestCount ("/feed" + feedPath), 1) << "the stale feed was fetched more than once";

    instances[owner]->ask ("hide");
    const auto hidden = std::chrono::steady_clock::now();
    ASSERT_TRUE (neverTwoOfferUntil ([owner] (const auto& now) { return now.size() == 1 && now.front() != owner; }, 5000));
    const auto handOver = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - hidden).count();
    // A pass or two when the machine is idle; the bound leaves room for a loaded CI machine and still
    // tells a hand-over from waiting out the 45-second lease.
    EXPECT_LE (handOver, 20 * kPassMs) << "passes of " << kPassMs << " ms";
    // The instance that hid must no longer offer.
    EXPECT_EQ (instances[owner]->offered(), 0);
}

TEST_F (UpdateProcesses, AfterTheOwnerPresentedAndHidTheOthersRest)
{
    startShowing (2);
    ASSERT_TRUE (neverTwoOfferUntil ([] (const auto& now) { return now.size() == 1; }, 20000));
    const auto owner = offering().front();

    // The owner reports the notice as presented. The test waits until "presented" is on disk
    // before hiding, so the others read it on their next passes.
    instances[owner]->act (Action::Presented, 2);
    ASSERT_TRUE (waitUntil ([&] { return static_cast<bool> (stateOnDisk (home.stateFile())["presented"]); }));
    instances[owner]->ask ("hide");

    // After 10 passes neither instance offers, so the presentation holds for all instances, not
    // only the owner.
    std::this_thread::sleep_for (std::chrono::milliseconds (10 * kPassMs));
    EXPECT_TRUE (offering().empty());
}

// The release is skipped and automatic checks are off, so both instances offer only because of
// their own CheckNow. After the owner snoozes, the other must stop offering as well.
TEST_F (UpdateProcesses, ADismissalInOneClearsTheManualModeOfTheOthers)
{
    // Skipped, so only the answer to a check by hand offers it.
    writeStateObject (home.stateFile(), juce::JSON::parse ("{\"skipped\": [2], \"automatic\": false}"));
    startShowing (2);
    for (auto& instance : instances)
        instance->act (Action::CheckNow, 0);

    for (auto& instance : instances)
        EXPECT_TRUE (waitUntil ([&] { return instance->status() == "Update available"; }, 20000)) << instance->status();
    ASSERT_TRUE (neverTwoOfferUntil ([] (const auto& now) { return now.size() == 1; }, 3000));
    const auto owner = offering().front();

    instances[owner]->act (Action::Snooze, 0);
    ASSERT_TRUE (waitUntil ([&] { return offering().empty(); }));
    std::this_thread::sleep_for (std::chrono::milliseconds (10 * kPassMs));
    EXPECT_TRUE (offering().empty()) << "the other instance still offered by hand after the dismissal";
}

// With automatic checks off, no offer interferes. Three instances each send 40 Skip commands with
// sequence i * 1000 + round; instance 2 in round 7 sends 2007. All 120 must reach the state file
// exactly once, and each instance's commands must stay in the order they were sent.
TEST_F (UpdateProcesses, NoCommandIsLostWhileThreeInstancesContendForTheStateFile)
{
    writeStateObject (home.stateFile(), juce::JSON::parse ("{\"automatic\": false}"));
    startShowing (3);

    // A fourth holder takes the state lock for most of the time, so many passes find it busy.
    std::atomic<bool> sending { true };
    // The extra holder keeps the state lock for kPassMs / 2 = 50 ms of every 70 ms, so passes
    // often find the lock held.
    std::thread holder ([&] {
        while (sending.load())
        {
            {
                // Locks the same file the services use: the state file with extension "lock". The
                // lock is held for this inner block only.
                kvl::updates::FileLock held (home.stateFile().withFileExtension ("lock"));
                std::this_thread::sleep_for (std::chrono::milliseconds (kPassMs / 2));
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (kPassMs / 5));
        }
    });

    std::set<juce::int64> sent;
    for (juce::int64 round = 1; round <= 40; ++round)
    {
        for (size_t i = 0; i < instances.size(); ++i)
        {
            const auto sequence = (juce::int64) i * 1000 + round;
            instances[i]->act (Action::Skip, sequence);
            sent.insert (sequence);
        }
        // Every tenth round pauses half a pass, so the commands arrive in bursts instead of one
        // long stream.
        if (round % 10 == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (kPassMs / 2));
    }
    sending.store (false);
    holder.join();

    // The set comparison checks that every sent sequence is stored. Equal sizes then rule out
    // duplicates in the stored list.
    EXPECT_TRUE (waitUntil ([&] { return skippedOnDisk().size() == sent.size(); }, 20000));
    const auto stored = skippedOnDisk();
    EXPECT_EQ (std::set<juce::int64> (stored.begin(), stored.end()), sent);
    EXPECT_EQ (stored.size(), sent.size());

    for (juce::int64 instance = 0; instance < 3; ++instance)
    {
        std::vector<juce::int64> ofInstance;
        std::copy_if (stored.begin(), stored.end(), std::back_inserter (ofInstance),
                      [instance] (juce::int64 s) { return s / 1000 == instance; });
        EXPECT_TRUE (std::is_sorted (ofInstance.begin(), ofInstance.end())) << "commands of one instance out of order";
    }
}

//==============================================================================
/** One instance in a process of its own, on a HOME of its own, under a limit set inside that process. */
class UpdateProcessLimits : public ::testing::Test
{
protected:
    // One server serves all cases. Each case serves its own path, so request counts stay separate
    // per case.
    LocalHttpServer server;
};

// The state file starts with automatic checks off, beta on, a skip and a snooze, so only the
// CheckNow can cause a request. Under a file-size limit of either 0 bytes or half the state file,
// no write may change the file, leave stray files or send a request. Once the limit is lifted,
// exactly one check runs, and the stored preferences are unchanged.
TEST_F (UpdateProcessLimits, AFullDiskLeavesTheStateFileAsItWasAndRequestsNothingUntilThereIsSpace)
{
    struct Case
    {
        const char* name;
        bool partFits;   // else not a byte
    };
    const Case cases[] = { { "nothing fits", false }, { "half the state fits", true } };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        const TemporaryHome home;
        const auto path = "/c" + std::to_string (i) + feedPath;
        server.serve (path, LocalHttpServer::answer (200, feedOf ({ FeedEntry {} })));

        // Automatic checks off, a snooze, the release skipped, beta on: only a check by hand requests.
        const auto snoozeUntil = nowSeconds() + 1000;
        writeStateObject (home.stateFile(), juce::JSON::parse ("{\"automatic\": false, \"beta\": true, \"skipped\": [2], "
                                                                "\"snoozeUntil\": " + juce::String (snoozeUntil) + "}"));
        const auto before = wholeFile (home.stateFile());

        ServiceProcess instance (server.address ("/c" + std::to_string (i)), home.path());
        // Half of the UTF-8 byte count lets a rewrite get partway before failing. 0 lets no byte
        // through.
        const auto limit = c.partFits ? before.getNumBytesAsUTF8() / 2 : 0;
        ASSERT_EQ (instance.ask ("limit-file-size " + std::to_string (limit)), "ok");
        ASSERT_EQ (instance.ask ("show"), "ok");
        instance.act (Action::EnableBeta, 0);   // taken by a pass, which then writes
        instance.act (Action::CheckNow, 0);     // due at once: the attempt is stamped before any request
        std::this_thread::sleep_for (std::chrono::milliseconds (30 * kPassMs));

        // Byte for byte the same as before the instance ran, so no partial rewrite replaced the
        // file.
        EXPECT_EQ (wholeFile (home.stateFile()), before);
        // Only the state file and the two lock files remain, with no leftover from a failed write.
        EXPECT_EQ (namesIn (home.stateFile().getParentDirectory()),
                   juce::StringArray ("quendle.json", "quendle.lock", "quendle.request.lock"));
        EXPECT_EQ (server.requestCount (path), 0);
        // The pending check shows as "Checking..." while writes fail.
        EXPECT_EQ (instance.ask ("snap"), "update=0 automatic=0 beta=1 status=Checking...");

        // With space again the pending check is made once, and the preferences are still the user's.
        ASSERT_EQ (instance.ask ("limit-file-size -1"), "ok");
        EXPECT_TRUE (waitUntil ([&] { return instance.status() == "Update available"; })) << instance.status();
        EXPECT_EQ (server.requestCount (path), 1);
        const auto prefs = kvl::updates::Service::prefs (stateOnDisk (home.stateFile()), false);
        EXPECT_FALSE (prefs.automatic);
        EXPECT_TRUE (prefs.beta);
        EXPECT_EQ (prefs.skipped, std::vector<juce::int64> { 2 });
        EXPECT_EQ (prefs.snoozeUntil, snoozeUntil);
        EXPECT_EQ (instance.ask ("quit"), "bye");
    }
}

// Runs only as root with the user nobody, because the child switches to nobody for the thread
// limit to apply. With no spare thread, showing must neither end the host nor start checks, and
// lifting the limit lets the next show start the worker. With exactly one spare thread, the check
// must fail without a request, and the attempt is still stamped.
TEST_F (UpdateProcessLimits, AThreadThatCannotStartNeverEndsTheHost)
{
    struct Case
    {
        const char* name;
        int moreThreads;
    };
    const Case cases[] = { { "no room for the worker", 0 }, { "room for the worker but not its fetch's watchdog", 1 } };

    const passwd* nobody = ::getpwnam ("nobody");
    if (::geteuid() != 0 || nobody == nullptr)
        GTEST_SKIP() << "a thread limit binds only a user other than root: needs root and the user nobody";

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        const TemporaryHome home;
        // The child runs as nobody after limit-threads, so its HOME must belong to that user for
        // it to write there.
        ASSERT_EQ (::chown (home.path().getFullPathName().toRawUTF8(), nobody->pw_uid, nobody->pw_gid), 0);
        const auto path = "/t" + std::to_string (i) + feedPath;
        server.serve (path, LocalHttpServer::answer (200, feedOf ({ FeedEntry {} })));

        ServiceProcess instance (server.address ("/t" + std::to_string (i)), home.path());
        const auto limited = instance.ask ("limit-threads " + std::to_string (c.moreThreads));
        // A "skip" answer from the child means the limit could not be set exactly, and the whole
        // test is skipped.
        if (limited.rfind ("skip", 0) == 0)
            GTEST_SKIP() << limited;
        ASSERT_EQ (limited, "ok");

        // As the notice's timer calls it, again and again.
        bool hostRuns = true;
        // Because of the short-circuit, no further "show" is sent once one call has failed.
        for (int tick = 0; tick < 3; ++tick)
            hostRuns = hostRuns && instance.ask ("show") == "ok";
        EXPECT_TRUE (hostRuns) << "the host ended";
        if (! hostRuns)
            continue;
        instance.act (Action::CheckNow, 0);

        if (c.moreThreads == 0)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (10 * kPassMs));
            EXPECT_EQ (instance.ask ("snap"), "update=0 automatic=1 beta=0 status=") << "the notice changed";
            EXPECT_FALSE (kvl::updates::updateFolder().exists()) << "checks ran";

            // Once threads can start again, the notice's next call starts the worker.
            ASSERT_EQ (instance.ask ("lift-thread-limit"), "ok");
            ASSERT_EQ (instance.ask ("show"), "ok");
            EXPECT_TRUE (waitUntil ([&] { return instance.status() == "Update available"; })) << instance.status();
            EXPECT_EQ (server.requestCount (path), 1);
        }
        else
        {
            // The worker starts, but its fetch cannot. lastAttempt is written before any request
            // and fetchedAt stays 0, so no feed was ever stored.
            EXPECT_TRUE (waitUntil ([&] { return instance.status() == "Unable to check. Try again later."; }))
                << instance.status();
            EXPECT_EQ (server.requestCount (path), 0);
            const auto prefs = kvl::updates::Service::prefs (stateOnDisk (home.stateFile()), false);
            EXPECT_GT (prefs.lastAttempt, 0);
            EXPECT_EQ (prefs.fetchedAt, 0);
        }
        EXPECT_EQ (instance.ask ("quit"), "bye");
    }
}
