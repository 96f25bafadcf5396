#include "support/ChildProgram.h"
#include "support/FeedText.h"
#include "support/LocalHttpServer.h"
#include "support/TemporaryHome.h"
#include "support/UpdateServiceSupport.h"
#include "updates/FileLock.h"
#include "updates/JsonText.h"
#include "updates/Service.h"

#include <gtest/gtest.h>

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
const std::string feedPath = "/plugin-updates/v1/quendle.json";
constexpr int kPassMs = 100;

/** One service in its own process (tests/updates/ServiceProcess.cpp) on the given HOME. */
class ServiceProcess
{
public:
    ServiceProcess (const juce::String& site, const juce::File& home)
        : child (QUENDLE_SERVICE_PROCESS, { site.toStdString(), "140000", std::to_string (kPassMs) },
                 { { "HOME", home.getFullPathName().toStdString() } })
    {
    }

    std::string ask (const std::string& line)
    {
        child.send (line);
        return child.readLine (5000).value_or ("no answer");
    }

    void act (Action action, juce::int64 value)
    {
        ask ("act " + std::to_string (static_cast<int> (action)) + " " + std::to_string (value));
    }

    /** The sequence this instance offers now, 0 for none. */
    juce::int64 offered() { return std::stoll (field ("update=")); }
    std::string status() { return field ("status="); }

private:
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
    explicit StateFileWatcher (juce::File file)
        : stateFile (std::move (file)), reader ([this] { watch(); })
    {
    }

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
                if (kvl::updates::parseJson (text).getDynamicObject() == nullptr && invalidCount++ == 0)
                {
                    firstInvalid = text.substring (0, 300);
                    firstInvalidKept.store (true);
                }
            }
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
    void SetUp() override { server.serve ("/feed" + feedPath, LocalHttpServer::answer (200, feedOf ({ FeedEntry {} }))); }

    void TearDown() override
    {
        for (auto& instance : instances)
            EXPECT_EQ (instance->ask ("quit"), "bye");
        instances.clear();
        EXPECT_EQ (watcher.invalidReads(), 0) << "of " << watcher.reads() << " reads; the first began ["
                                              << watcher.firstInvalidText() << "]";
    }

    void startShowing (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            instances.push_back (std::make_unique<ServiceProcess> (server.address ("/feed"), home.path()));
            ASSERT_EQ (instances.back()->ask ("show"), "ok");
        }
    }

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

    TemporaryHome home;
    LocalHttpServer server;
    StateFileWatcher watcher { home.stateFile() };
    std::vector<std::unique_ptr<ServiceProcess>> instances;
};

TEST_F (UpdateProcesses, ExactlyOneOffersAndAnotherTakesOverWithinTwoPassesWhenItHides)
{
    startShowing (3);

    ASSERT_TRUE (neverTwoOfferUntil ([] (const auto& now) { return now.size() == 1; }, 20000));
    const auto owner = offering().front();
    neverTwoOfferUntil ([] (const auto&) { return false; }, 10 * kPassMs);
    EXPECT_EQ (server.requestCount ("/feed" + feedPath), 1) << "the stale feed was fetched more than once";

    instances[owner]->ask ("hide");
    const auto hidden = std::chrono::steady_clock::now();
    ASSERT_TRUE (neverTwoOfferUntil ([owner] (const auto& now) { return now.size() == 1 && now.front() != owner; }, 5000));
    const auto handOver = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - hidden).count();
    // A pass or two when the machine is idle; the bound leaves room for a loaded CI machine and still
    // tells a hand-over from waiting out the 45-second lease.
    EXPECT_LE (handOver, 20 * kPassMs) << "passes of " << kPassMs << " ms";
    EXPECT_EQ (instances[owner]->offered(), 0);
}

TEST_F (UpdateProcesses, AfterTheOwnerPresentedAndHidTheOthersRest)
{
    startShowing (2);
    ASSERT_TRUE (neverTwoOfferUntil ([] (const auto& now) { return now.size() == 1; }, 20000));
    const auto owner = offering().front();

    instances[owner]->act (Action::Presented, 2);
    ASSERT_TRUE (waitUntil ([&] { return static_cast<bool> (stateOnDisk (home.stateFile())["presented"]); }));
    instances[owner]->ask ("hide");

    std::this_thread::sleep_for (std::chrono::milliseconds (10 * kPassMs));
    EXPECT_TRUE (offering().empty());
}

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

TEST_F (UpdateProcesses, NoCommandIsLostWhileThreeInstancesContendForTheStateFile)
{
    writeStateObject (home.stateFile(), juce::JSON::parse ("{\"automatic\": false}"));
    startShowing (3);

    // A fourth holder takes the state lock for most of the time, so many passes find it busy.
    std::atomic<bool> sending { true };
    std::thread holder ([&] {
        while (sending.load())
        {
            {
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
        if (round % 10 == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (kPassMs / 2));
    }
    sending.store (false);
    holder.join();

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
