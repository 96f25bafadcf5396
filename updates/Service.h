#pragma once

#include "updates/Client.h"
#include "updates/Preferences.h"
#include "updates/Release.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kvl::updates
{
/** What the service needs to know of the running build; built by the processor. */
struct Config
{
    juce::String productId;      // names the state files and the feed path
    juce::String version;        // the running build's version text, shown by the update notice
    Client client;               // the running build, as release selection sees it
    bool betaByDefault = false;  // default of the beta preference
    bool checksEnabled = true;   // update checks are allowed in this build

    /** Scheme and host of the maker's web site, without a trailing slash: the feed and the download page
        live under it. The processor sets the build's constant; tests point it at a local server. */
    juce::String site;

    /** Longest wait between two passes of the worker. Tests shorten it; the plug-in keeps one second. */
    std::chrono::milliseconds passInterval { 1000 };
};

/** Commands of the update notice. */
enum class Action : int
{
    CheckNow = 0,         // check the feed now on the user's request
    Snooze = 1,           // offer nothing automatically for three days
    Skip = 2,             // never offer automatically the release whose sequence is the value
    EnableAutomatic = 3,
    DisableAutomatic = 4,
    EnableBeta = 5,
    DisableBeta = 6,
    Presented = 7         // the notice has shown the offered release (value: its sequence)
};

/** What the update notice reads, copied under Service::stateMutex. */
struct Snapshot
{
    std::optional<Release> update;   // the release this instance offers now
    bool automatic = true;           // the automatic preference after the last pass
    bool beta = false;               // the beta preference after the last pass
    juce::String status;             // the last status text of a check the user asked for
};

/** The per-instance update service. A worker thread of its own reconciles this instance once a second
    with the state file that every instance on the machine shares, decides through a short lease which
    single instance offers an update, and fetches the release feed while an update notice shows.

    The message thread calls action() and setVisible() and copies `snapshot` under `stateMutex`; it never
    waits for the worker, files or the network. */
class Service
{
public:
    struct Command
    {
        Action action = Action::CheckNow;
        juce::int64 value = 0;   // the sequence for Skip and Presented
    };

    explicit Service (Config config);

    /** Stops the worker, cancels a request in flight and joins; waits at most for the rest of one pass
        or one cancelled request. */
    ~Service();

    /** Queues a command for the worker's next pass. Any thread. */
    void action (Action action, juce::int64 value);

    /** Tells the service whether an update notice is showing; the first call with true starts the
        worker when the configuration is valid. When the system refuses the thread, nothing changes and
        a later call with true tries again. */
    void setVisible (bool isVisible);

    /** The preferences held in a state object; keys of another kind read as their defaults. */
    static Preferences prefs (const juce::var& state, bool betaByDefault);

    /** Writes the seven preference keys into a state object, leaving every other key alone. */
    static void putPrefs (juce::var& state, const Preferences& prefs);

    /** One request for the release feed: the body on success, the empty text on any failure. */
    juce::String fetch();

    /** True for a product identifier of 1 to 32 characters of a-z, 0-9 and "-", not starting with "-". */
    static bool isValidProductId (const juce::String& productId);

    const Config config;

    /** Guards `commands` and `snapshot`; held only for short copies. */
    mutable std::mutex stateMutex;

private:
    struct LoopState;
    struct PassState;

    void run();
    /** One reconciliation with the state file; true when the feed should be fetched after it. */
    bool runPass (LoopState& loop);
    std::optional<Release> decideOffer (PassState& pass, LoopState& loop);
    void claimLease (PassState& pass);
    void dismiss (PassState& pass, LoopState& loop);
    /** Ends the user's check, pending or answered, as every dismissal does. */
    void endCheck (LoopState& loop);
    void applyCommand (const Command& command, PassState& pass, LoopState& loop);
    void runFetchPhase (LoopState& loop);
    bool stampAttempt (const LoopState& loop);
    /** False when the state was busy and the result dropped; a check the user asked for is then made again. */
    bool storeFetchResult (LoopState& loop, const juce::String& body, std::optional<std::vector<Release>>& releases);
    void putBack (std::deque<Command>& taken);
    void setStatus (const juce::String& text);
    void waitForNextPass();

    juce::File stateFile() const;
    juce::File stateLockFile() const;
    juce::File requestLockFile() const;

    std::mutex requestMutex;   // guards activeRequest
    std::mutex waitMutex;      // only for the worker's timed wait
    std::condition_variable wake;

    std::deque<Command> commands;   // oldest first

public:
    /** The published state; copy it under stateMutex. */
    Snapshot snapshot;

private:
    std::thread worker;
    std::unique_ptr<juce::WebInputStream> activeRequest;
    std::atomic<bool> stopping { false };
    std::atomic<bool> visible { false };
    const juce::String instanceId;
    juce::File folder;   // the update folder; set by the worker before its first pass

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Service)
};
} // namespace kvl::updates
