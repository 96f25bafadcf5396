/*
 * Tests how the processor owns its update service. The first getUpdateService call creates the
 * service without starting a thread or writing to disk, and the service carries the build's
 * configuration. Destroying the processor stops and joins the service's worker promptly, both
 * while it waits between passes and while it is stuck in an HTTP request. TemporaryHome keeps the
 * service's files out of the real home. Threads are counted through /proc/self/task, so the counts
 * work only where that directory exists.
 */
#include "processor/PluginProcessor.h"
#include "support/LocalHttpServer.h"
#include "support/ProcessorProbe.h"
#include "support/TemporaryHome.h"
#include "support/UpdateServiceSupport.h"
#include "updates/BuildConfig.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quendle::testing;

namespace
{
// Each thread of the process has one directory under /proc/self/task, so counting them counts the
// threads.
int threadsOfThisProcess()
{
    // A sanitizer's runtime starts a thread of its own with the first thread: let that happen first.
    static const bool runtimeStarted = [] { std::thread ([] {}).join(); return true; }();
    juce::ignoreUnused (runtimeStarted);
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

TEST (UpdateServiceOwner, TheFirstRequestCreatesTheServiceWithoutAThreadAndLaterOnesReturnIt)
{
    TemporaryHome home;
    QuendleAudioProcessor processor;
    EXPECT_FALSE (QuendleProcessorProbe::hasUpdateService (processor));

    const int threadsBefore = threadsOfThisProcess();
    auto& service = processor.getUpdateService();
    // A second call returns the same object rather than making another.
    EXPECT_EQ (&processor.getUpdateService(), &service);
    // The unchanged thread count shows that creating the service started no worker, and the
    // missing update folder shows that nothing was written.
    EXPECT_EQ (threadsOfThisProcess(), threadsBefore);
    EXPECT_FALSE (kvl::updates::updateFolder().exists());

    const auto& config = service.config;
    EXPECT_EQ (config.productId, "quendle");
    EXPECT_EQ (config.version, "1.0.2");
    EXPECT_EQ (config.client.sequence, 1);
    EXPECT_EQ (config.client.architecture, "x86_64");
    EXPECT_EQ (config.client.macOSVersion, -1) << "this platform's system name carries no packed version";
    EXPECT_EQ (config.site, kvl::updates::kMakerSite);
    EXPECT_TRUE (config.site.startsWith ("https://"));
    EXPECT_EQ (config.passInterval, std::chrono::milliseconds (1000));
    EXPECT_FALSE (config.betaByDefault);
    EXPECT_TRUE (config.checksEnabled);
}

TEST (UpdateServiceOwner, DestroyingTheProcessorStopsAndJoinsTheWorker)
{
    TemporaryHome home;
    // Automatic checks off, so the shipped configuration makes no request from the test.
    writeStateObject (home.stateFile(), juce::JSON::parse ("{\"automatic\": false}"));

    const int threadsBefore = threadsOfThisProcess();
    auto processor = std::make_unique<QuendleAudioProcessor>();
    processor->getUpdateService().setVisible (true);
    // The "skipped" property appears in the state file only once the worker has run, which is why
    // exactly one extra thread is then expected.
    ASSERT_TRUE (waitUntil ([&] { return stateOnDisk (home.stateFile()).hasProperty ("skipped"); }));
    EXPECT_EQ (threadsOfThisProcess(), threadsBefore + 1);

    const auto started = std::chrono::steady_clock::now();
    processor.reset();
    // The pass interval is 1000 ms, so finishing under 0.9 s means destruction woke the worker
    // instead of waiting out its interval.
    EXPECT_LT (secondsSince (started), 0.9) << "the worker's one-second wait was not cut short";
    EXPECT_EQ (threadsOfThisProcess(), threadsBefore);
}

TEST (UpdateServiceOwner, DestroyingTheProcessorDuringARequestReturnsPromptly)
{
    TemporaryHome home;
    LocalHttpServer server;
    server.serve ("/plugin-updates/v1/quendle.json", LocalHttpServer::silent());

    auto processor = std::make_unique<QuendleAudioProcessor>();
    QuendleProcessorProbe::installUpdateService (*processor, testConfig (server.address()));
    auto& service = processor->getUpdateService();
    service.action (kvl::updates::Action::CheckNow, 0);
    service.setVisible (true);
    // One connection shows the request reached the server; the extra 200 ms lets the worker settle
    // inside that request before the processor is destroyed.
    ASSERT_TRUE (waitUntil ([&] { return server.connectionCount() == 1; }));
    std::this_thread::sleep_for (std::chrono::milliseconds (200));

    const auto started = std::chrono::steady_clock::now();
    processor.reset();
    EXPECT_LT (secondsSince (started), 1.5);
}
