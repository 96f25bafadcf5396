#pragma once

#include "updates/Service.h"
#include "updates/StateFile.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace quendle::testing
{
/** Short passes keep the tests at seconds; the plug-in itself waits one second between passes. */
constexpr std::chrono::milliseconds kTestPassInterval { 50 };

/** The shipped configuration, pointed at site and given a system that release selection accepts
    (14.0), so offers can happen on this platform. */
inline kvl::updates::Config testConfig (const juce::String& site, int macOSVersion = 140000)
{
    kvl::updates::Config config;
    config.productId = "quendle";
    config.version = "1.0.2";
    config.client.sequence = 1;
    config.client.macOSVersion = macOSVersion;
    config.client.architecture = "x86_64";
    config.client.format = "VST3";
    config.site = site;
    config.passInterval = kTestPassInterval;
    return config;
}

inline kvl::updates::Snapshot snapshotOf (const kvl::updates::Service& service)
{
    const std::lock_guard<std::mutex> lock (service.stateMutex);
    return service.snapshot;
}

/** Polls condition until it holds or timeoutMs passes; returns its last value. The default is generous
    because CI runs every test process at once: a passing wait returns as soon as the condition holds. */
template <typename Condition>
bool waitUntil (Condition&& condition, int timeoutMs = 15000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return true;
}

inline juce::int64 nowSeconds()
{
    return juce::Time::getCurrentTime().toMilliseconds() / 1000;
}

/** Seconds the tests allow between their clock reading and the service's. */
constexpr juce::int64 kClockSlack = 5;

/** Writes a state object the way the service does. */
inline void writeStateObject (const juce::File& stateFile, const juce::var& state)
{
    stateFile.getParentDirectory().createDirectory();
    kvl::updates::writeState (stateFile, state);
}

/** The whole content of one version of a file, read through one descriptor to its end. Tests read the
    state file without its lock while services replace it; the framework's loadFileAsString takes the
    length from the path, so a file replaced during the read would come back cut to the new length. */
inline juce::String wholeFile (const juce::File& file)
{
    std::ifstream in (file.getFullPathName().toStdString(), std::ios::binary);
    const std::string bytes { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

inline juce::var stateOnDisk (const juce::File& stateFile)
{
    return kvl::updates::parseState (wholeFile (stateFile));
}

/** Every name in folder, sorted: what a test expects to find there and nothing else. */
inline juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}
} // namespace quendle::testing
