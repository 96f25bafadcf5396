#include "updates/Service.h"

#include "updates/Feed.h"
#include "updates/FileLock.h"
#include "updates/Select.h"
#include "updates/StateFile.h"
#include "updates/Times.h"

#include <cstring>
#include <system_error>

namespace kvl::updates
{
namespace
{
constexpr juce::int64 kLeaseSeconds = 45;
constexpr juce::int64 kRenewBelowSeconds = 20;
constexpr size_t kMaxSkipped = 128;
constexpr int kConnectTimeoutMs = 4000;
constexpr auto kWatchdogTimeout = std::chrono::seconds (5);
constexpr size_t kMaxFeedBytes = 65536;
constexpr int kReadBlockBytes = 4096;

const juce::String statusChecking ("Checking...");
const juce::String statusDisabled ("Update checks are disabled in this build.");
const juce::String statusAvailable ("Update available");
const juce::String statusNothingNew ("No compatible update available.");
const juce::String statusFailed ("Unable to check. Try again later.");

juce::int64 nowSeconds()
{
    return juce::Time::getCurrentTime().toMilliseconds() / 1000;
}

void setKey (juce::var& state, const juce::Identifier& key, const juce::var& value)
{
    if (auto* object = state.getDynamicObject())
        object->setProperty (key, value);
}

bool isInteger (const juce::var& v) { return v.isInt() || v.isInt64(); }

juce::int64 integerOr0 (const juce::var& v) { return isInteger (v) ? static_cast<juce::int64> (v) : 0; }

// Makes the folder and its parents. Another instance may make them at the same moment, which fails
// its own attempt at that level although the folder then exists.
bool makeFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;
    const auto parent = folder.getParentDirectory();
    if (parent == folder || ! makeFolder (parent))
        return false;
    folder.createDirectory();
    return folder.isDirectory();
}

/** A thread running body, or none when the system refuses one more (a process or thread limit): the
    service then does without, as a background feature must never end the host. */
template <typename Body>
std::optional<std::thread> startThread (Body&& body)
{
    try
    {
        return std::thread (std::forward<Body> (body));
    }
    catch (const std::system_error&)
    {
        return std::nullopt;
    }
}

bool isWellFormedText (const juce::MemoryOutputStream& body)
{
    const auto* data = static_cast<const char*> (body.getData());
    const auto size = body.getDataSize();
    return std::memchr (data, 0, size) == nullptr
        && juce::CharPointer_UTF8::isValidString (data, static_cast<int> (size));
}

/** The size the state's text can reach through passes until a fetch rewrites "feed" again. Passes set
    only these keys; each counts at the longer of its text now and the longest a pass can give it: a Uuid
    text for "owner" and "dismissal", false for the booleans, the widest int64 for the times, and for
    "skipped" the widest int64 times 128 or its present length (a skip past 128 drops the oldest, so a
    longer list never grows). Every other key, the feed among them, is carried over as it is. */
size_t largestStateBytes (const juce::var& state)
{
    const juce::var widestTime (std::numeric_limits<juce::int64>::min());
    const juce::var token (juce::Uuid().toString());
    const auto skippedEntries = std::max (kMaxSkipped, static_cast<size_t> (state["skipped"].size()));
    juce::Array<juce::var> skipped;
    skipped.insertMultiple (0, widestTime, static_cast<int> (skippedEntries));

    const std::pair<const char*, juce::var> longest[] = {
        { "owner", token }, { "dismissal", token }, { "presented", false }, { "automatic", false },
        { "beta", false }, { "leaseUntil", widestTime }, { "lastAttempt", widestTime }, { "fetchedAt", widestTime },
        { "shownAt", widestTime }, { "snoozeUntil", widestTime }, { "skipped", juce::var (skipped) },
    };

    const auto textBytes = [] (const juce::var& v) { return juce::JSON::toString (v, true).getNumBytesAsUTF8(); };
    auto grown = state.clone();
    for (const auto& [key, value] : longest)
        if (! grown.hasProperty (key) || textBytes (value) > textBytes (grown[key]))
            setKey (grown, key, value);
    return stateText (grown).getNumBytesAsUTF8();
}
} // namespace

struct Service::LoopState
{
    juce::String lastDismissal;
    bool manualCheck = false;         // a check the user asked for is pending
    bool manualShown = false;         // the answer to the user's check is shown: select in manual mode
    bool temporariesSwept = false;    // stale temporary state files were looked for under the state lock
};

struct Service::PassState
{
    juce::var state;
    Preferences prefs;
    juce::int64 now = 0;
    bool changed = false;
};

Service::Service (Config configToUse)
    : config (std::move (configToUse)),
      instanceId (juce::Uuid().toString())
{
    snapshot.beta = config.betaByDefault;
}

Service::~Service()
{
    {
        // Set under waitMutex so the worker cannot miss it between testing the flag and starting to wait.
        const std::lock_guard<std::mutex> lock (waitMutex);
        stopping.exchange (true);
    }
    wake.notify_all();

    {
        const std::lock_guard<std::mutex> lock (requestMutex);
        if (activeRequest != nullptr)
            activeRequest->cancel();
    }

    if (worker.joinable())
        worker.join();
}

void Service::action (Action actionToQueue, juce::int64 value)
{
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        commands.push_back ({ actionToQueue, value });
    }
    wake.notify_all();
}

void Service::setVisible (bool isVisible)
{
    visible.exchange (isVisible);

    // A worker that cannot start leaves the notice as it is; the notice's next call tries again.
    if (isVisible && ! worker.joinable() && isValidProductId (config.productId) && config.client.sequence > 0)
        if (auto started = startThread ([this] { run(); }))
            worker = std::move (*started);

    wake.notify_all();
}

bool Service::isValidProductId (const juce::String& productId)
{
    return productId.length() >= 1 && productId.length() <= 32
        && productId.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789-")
        && ! productId.startsWithChar ('-');
}

Preferences Service::prefs (const juce::var& state, bool betaByDefault)
{
    Preferences p;
    const auto& automatic = state["automatic"];
    const auto& beta = state["beta"];
    p.automatic = automatic.isBool() ? static_cast<bool> (automatic) : true;
    p.beta = beta.isBool() ? static_cast<bool> (beta) : betaByDefault;
    p.lastAttempt = integerOr0 (state["lastAttempt"]);
    p.fetchedAt = integerOr0 (state["fetchedAt"]);
    p.shownAt = integerOr0 (state["shownAt"]);
    p.snoozeUntil = integerOr0 (state["snoozeUntil"]);

    if (const auto* skipped = state["skipped"].getArray())
        for (const auto& entry : *skipped)
            if (isInteger (entry))
                p.skipped.push_back (static_cast<juce::int64> (entry));

    return p;
}

void Service::putPrefs (juce::var& state, const Preferences& p)
{
    juce::Array<juce::var> skipped;
    for (auto sequence : p.skipped)
        skipped.add (juce::var (sequence));

    setKey (state, "automatic", p.automatic);
    setKey (state, "beta", p.beta);
    setKey (state, "lastAttempt", juce::var (p.lastAttempt));
    setKey (state, "fetchedAt", juce::var (p.fetchedAt));
    setKey (state, "shownAt", juce::var (p.shownAt));
    setKey (state, "snoozeUntil", juce::var (p.snoozeUntil));
    setKey (state, "skipped", juce::var (skipped));
}

juce::File Service::stateFile() const { return folder.getChildFile (config.productId + ".json"); }
juce::File Service::stateLockFile() const { return folder.getChildFile (config.productId + ".lock"); }
juce::File Service::requestLockFile() const { return folder.getChildFile (config.productId + ".request.lock"); }

void Service::run()
{
    folder = updateFolder();
    if (! makeFolder (folder))
        return;

    LoopState loop;

    for (;;)
    {
        const bool fetchAfterPass = runPass (loop);

        if (stopping.load())
            return;

        if (fetchAfterPass)
            runFetchPhase (loop);

        if (stopping.load())
            return;

        waitForNextPass();
    }
}

bool Service::runPass (LoopState& loop)
{
    std::deque<Command> taken;
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        taken.swap (commands);
    }

    FileLock stateLock (stateLockFile());
    if (! stateLock.isHeld())
    {
        putBack (taken);
        return false;
    }

    if (! loop.temporariesSwept)
    {
        removeStaleTemporaries (stateFile());
        loop.temporariesSwept = true;
    }

    PassState pass;
    pass.state = readState (stateFile(), kStateSizeLimit);
    const auto textAsRead = stateText (pass.state);
    pass.prefs = prefs (pass.state, config.betaByDefault);
    pass.now = nowSeconds();
    clampFutureTimes (pass.prefs, pass.now);

    const auto dismissal = pass.state["dismissal"].toString();
    if (dismissal != loop.lastDismissal)
    {
        // Another instance dismissed the offer: the answer to our own check is no longer shown either.
        loop.lastDismissal = dismissal;
        endCheck (loop);
    }

    pass.changed = ! stateFile().existsAsFile();

    for (const auto& command : taken)
        applyCommand (command, pass, loop);
    if (! taken.empty())
        pass.changed = true;

    const auto offer = decideOffer (pass, loop);

    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        snapshot.update = offer;
        snapshot.automatic = pass.prefs.automatic;
        snapshot.beta = pass.prefs.beta;
    }

    const bool fetchAfterPass = visible.load() && ! stopping.load() && config.checksEnabled
                             && (loop.manualCheck || automaticFetchDue (pass.prefs, pass.now));

    putPrefs (pass.state, pass.prefs);
    const auto text = stateText (pass.state);
    if (pass.changed || text != textAsRead)
    {
        if (! writeStateText (stateFile(), text))
        {
            const std::lock_guard<std::mutex> lock (stateMutex);
            snapshot.update.reset();
        }
    }

    return fetchAfterPass;
}

std::optional<Release> Service::decideOffer (PassState& pass, LoopState& loop)
{
    auto& state = pass.state;
    const auto now = pass.now;
    const auto releases = parseFeed (state["feed"].toString(), config.productId);

    bool isOwner = state["owner"].toString() == instanceId;

    const auto leaseUntil = storedSeconds (state["leaseUntil"]);
    if (leaseUntil <= now || secondsBetween (now, leaseUntil) > kLeaseSeconds)
    {
        setKey (state, "owner", juce::String());
        setKey (state, "presented", false);
        isOwner = false;
    }

    const bool shown = visible.load();

    if ((! shown || stopping.load()) && isOwner)
    {
        setKey (state, "owner", juce::String());
        setKey (state, "presented", false);
        pass.changed = true;
        isOwner = false;
    }

    if (! shown)
        loop.manualShown = false;

    // The owner keeps offering what it has presented; everyone else rests for three days after it.
    auto selectionPrefs = pass.prefs;
    if (isOwner && static_cast<bool> (state["presented"]))
        selectionPrefs.shownAt = 0;

    std::optional<Release> candidate;
    if (releases.has_value())
        candidate = select (*releases, config.client, selectionPrefs, now, loop.manualShown);

    if (! shown || ! candidate.has_value())
        return std::nullopt;

    if (isOwner)
    {
        if (secondsBetween (now, leaseUntil) < kRenewBelowSeconds)
            claimLease (pass);
        return candidate;
    }

    if (state["owner"].toString().isEmpty())
    {
        claimLease (pass);
        return candidate;
    }

    return std::nullopt;
}

void Service::claimLease (PassState& pass)
{
    setKey (pass.state, "owner", instanceId);
    setKey (pass.state, "leaseUntil", juce::var (pass.now + kLeaseSeconds));
    pass.changed = true;
}

void Service::dismiss (PassState& pass, LoopState& loop)
{
    setKey (pass.state, "owner", juce::String());
    setKey (pass.state, "presented", false);
    loop.lastDismissal = juce::Uuid().toString();
    setKey (pass.state, "dismissal", loop.lastDismissal);
    endCheck (loop);
}

void Service::endCheck (LoopState& loop)
{
    // A check still pending ends unanswered; left alone, its status would say "Checking..." for good.
    if (loop.manualCheck)
        setStatus (statusFailed);
    loop.manualCheck = false;
    loop.manualShown = false;
}

void Service::applyCommand (const Command& command, PassState& pass, LoopState& loop)
{
    auto& p = pass.prefs;

    switch (command.action)
    {
        case Action::CheckNow:
            loop.manualCheck = config.checksEnabled;
            loop.manualShown = false;
            setStatus (config.checksEnabled ? statusChecking : statusDisabled);
            break;

        case Action::Snooze:
            p.snoozeUntil = pass.now + kFreshSeconds;
            dismiss (pass, loop);
            break;

        case Action::Skip:
            if (command.value > 0)
            {
                p.skipped.push_back (command.value);
                if (p.skipped.size() > kMaxSkipped)
                    p.skipped.erase (p.skipped.begin());
            }
            dismiss (pass, loop);
            break;

        case Action::EnableAutomatic:
            p.automatic = true;
            break;

        case Action::DisableAutomatic:
            p.automatic = false;
            dismiss (pass, loop);
            break;

        case Action::EnableBeta:
            p.beta = true;
            break;

        case Action::DisableBeta:
            p.beta = false;
            dismiss (pass, loop);
            break;

        case Action::Presented:
            if (pass.state["owner"].toString() == instanceId)
            {
                p.shownAt = pass.now;
                setKey (pass.state, "presented", true);
            }
            break;

        default:
            break;
    }
}

void Service::runFetchPhase (LoopState& loop)
{
    FileLock requestLock (requestLockFile());
    if (! requestLock.isHeld())
        return;   // another instance is fetching

    if (! stampAttempt (loop))
        return;

    const auto body = fetch();
    auto releases = parseFeed (body, config.productId);
    if (storeFetchResult (loop, body, releases))
        loop.manualCheck = false;
}

bool Service::stampAttempt (const LoopState& loop)
{
    FileLock stateLock (stateLockFile());
    if (! stateLock.isHeld())
        return false;

    // Decided again on a fresh read: another instance may have fetched or stamped an attempt meanwhile.
    auto state = readState (stateFile(), kStateSizeLimit);
    auto p = prefs (state, config.betaByDefault);
    if (! loop.manualCheck && ! automaticFetchDue (p, nowSeconds()))
        return false;

    p.lastAttempt = nowSeconds();
    putPrefs (state, p);
    return writeState (stateFile(), state);
}

bool Service::storeFetchResult (LoopState& loop, const juce::String& body, std::optional<std::vector<Release>>& releases)
{
    FileLock stateLock (stateLockFile());
    if (! stateLock.isHeld())
    {
        // Another instance's pass holds the state lock for a moment; two instances checking at once meet
        // here. The result is dropped, but a check the user asked for stays pending and is made again after
        // the wait rather than answered as failed because of that routine pass.
        loop.manualShown = false;
        return false;
    }

    auto state = readState (stateFile(), kStateSizeLimit);
    auto p = prefs (state, config.betaByDefault);
    const auto now = nowSeconds();

    p.fetchedAt = releases.has_value() ? now : 0;
    setKey (state, "feed", releases.has_value() ? body : juce::String());
    putPrefs (state, p);

    if (releases.has_value() && largestStateBytes (state) > static_cast<size_t> (kStateSizeLimit))
    {
        // Escaped for JSON, a feed within its own limit can still outgrow the state file's. Cached with less
        // room than later passes need (lease, dismissal, skips), the file would go over, the next reader
        // would discard the whole state (preferences, attempt stamp) and fetch again at once.
        releases.reset();
        p.fetchedAt = 0;
        setKey (state, "feed", juce::String());
        putPrefs (state, p);
    }

    const bool written = writeState (stateFile(), state);

    if (loop.manualCheck)
    {
        if (written && releases.has_value())
            setStatus (select (*releases, config.client, p, now, true).has_value() ? statusAvailable : statusNothingNew);
        else
            setStatus (statusFailed);
    }

    loop.manualShown = loop.manualCheck && releases.has_value();
    return true;
}

juce::String Service::fetch()
{
    const juce::URL url (config.site + "/plugin-updates/v1/" + config.productId + ".json");
    juce::WebInputStream* stream = nullptr;

    {
        const std::lock_guard<std::mutex> lock (requestMutex);
        activeRequest = std::make_unique<juce::WebInputStream> (url, false);
        activeRequest->withConnectionTimeout (kConnectTimeoutMs).withNumRedirectsToFollow (0);

        // Tested under the lock the destructor cancels under: either it sees this request or it never starts.
        if (stopping.load())
        {
            activeRequest.reset();
            return {};
        }
        stream = activeRequest.get();
    }

    std::mutex watchdogMutex;
    std::condition_variable watchdogWake;
    bool done = false;

    auto watchdog = startThread ([&] {
        std::unique_lock<std::mutex> lock (watchdogMutex);
        if (! watchdogWake.wait_for (lock, kWatchdogTimeout, [&] { return done; }))
        {
            const std::lock_guard<std::mutex> requestLock (requestMutex);
            if (activeRequest != nullptr)
                activeRequest->cancel();
        }
    });

    // Without its watchdog a request could hang for good: it is not made, and the fetch fails.
    if (! watchdog.has_value())
    {
        const std::lock_guard<std::mutex> lock (requestMutex);
        activeRequest.reset();
        return {};
    }

    juce::MemoryOutputStream body (256);
    bool ok = stream->connect (nullptr) && stream->getStatusCode() == 200;

    if (ok)
    {
        juce::HeapBlock<char> block (kReadBlockBytes);

        while (! stopping.load() && ! stream->isExhausted() && ! stream->isError())
        {
            const int bytesRead = stream->read (block.get(), kReadBlockBytes);
            if (bytesRead <= 0)
                break;

            if (body.getDataSize() + static_cast<size_t> (bytesRead) > kMaxFeedBytes)
            {
                ok = false;
                break;
            }
            body.write (block.get(), static_cast<size_t> (bytesRead));
        }

        ok = ok && ! stopping.load() && ! stream->isError() && stream->isExhausted();
    }

    {
        const std::lock_guard<std::mutex> lock (watchdogMutex);
        done = true;
    }
    watchdogWake.notify_all();
    watchdog->join();

    {
        const std::lock_guard<std::mutex> lock (requestMutex);
        activeRequest.reset();
    }

    if (! ok || ! isWellFormedText (body))
        return {};
    return body.toUTF8();
}

void Service::putBack (std::deque<Command>& taken)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    commands.insert (commands.begin(), taken.begin(), taken.end());
}

void Service::setStatus (const juce::String& text)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    snapshot.status = text;
}

void Service::waitForNextPass()
{
    std::unique_lock<std::mutex> lock (waitMutex);
    wake.wait_for (lock, config.passInterval, [this] { return stopping.load(); });
}
} // namespace kvl::updates
