/*
 * Tests for the update notice button. A real Service runs in a temporary HOME behind an Indicator
 * placed in a plain component that stands in for the editor. Tests publish snapshots straight into
 * the service under its mutex, then check the button's text, tooltip and menu. Menu choices are
 * made by opening the modal menu directly and ending its modal state with an item id.
 * stateAfterPass then shows and hides the service so a worker pass writes the state file, which is
 * read back to see what the choice did. The fixture's member order matters: the home exists before
 * the service and outlives it.
 */
#include "updates/Indicator.h"
#include "updates/FileLock.h"
#include "updates/StateFile.h"

#include "editor/FlatCreamAlertLookAndFeel.h"
#include "support/FeedText.h"
#include "support/HeadlessScreen.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using kvl::updates::Config;
using kvl::updates::Indicator;
using kvl::updates::Release;
using kvl::updates::Service;
using kvl::updates::Snapshot;
using quendle::testing::TemporaryHome;

namespace
{
// The tooltip expected when the snapshot has neither an offer nor a status.
const juce::String kIdleTooltip ("Update settings and Check now");
// The site root given to the config; the download page a test expects openPage to receive is this
// root with /downloads/quendle appended.
const juce::String kSite ("http://127.0.0.1:9");

Config testConfig()
{
    Config config;
    config.productId = "quendle";
    config.version = "1.0.2";
    // Client fields in order: sequence 1, packed system 140000, architecture, format. The minimum
    // system, architecture and format of releaseOf below fit this client.
    config.client = { 1, 140000, "x86_64", "VST3" };
    config.site = kSite;
    // Fifty milliseconds between worker passes keeps each wait in these tests short.
    config.passInterval = std::chrono::milliseconds (50);
    return config;
}

Release releaseOf (juce::int64 sequence, const std::string& label)
{
    // A stable release needing packed system 110000 or later, for x86_64 and VST3, with the given
    // sequence and label.
    return { sequence, label, "stable", 110000, { "x86_64" }, { "VST3" } };
}

// Whole seconds of wall-clock time, the unit the state file's timestamps are compared in.
juce::int64 nowSeconds() { return juce::Time::getCurrentTime().toMilliseconds() / 1000; }

juce::File stateFile() { return kvl::updates::updateFolder().getChildFile ("quendle.json"); }

/** Pumps the message loop in short slices until the condition holds or the time runs out. */
template <typename Condition>
bool pumpUntil (Condition condition, int timeoutMs = 4000)
{
    // The condition is checked before each 20 ms slice of dispatching, so timers and asynchronous
    // calls on the message thread run between checks; one more check after the deadline gives the
    // final answer.
    for (auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs; juce::Time::getMillisecondCounter() < end;)
    {
        if (condition())
            return true;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    return condition();
}

/** A notice inside a parent that stands in for the editor, on a real service in a temporary HOME. */
struct NoticeFixture
{
    // Declared first so that HOME points at the temporary folder before the service is built, and
    // is restored only after the service is destroyed.
    TemporaryHome home;
    Service service { testConfig() };
    juce::Component editor;
    std::unique_ptr<Indicator> notice;
    juce::StringArray openedPages;

    NoticeFixture()
    {
        quendle::testing::ensureScreen();
        editor.setLookAndFeel (&getFlatCreamAlertLookAndFeel());
        editor.setSize (620, 390);
        // openPage is replaced so that a chosen download page is recorded in openedPages, which
        // the tests compare.
        notice = std::make_unique<Indicator> (service);
        notice->openPage = [this] (const juce::URL& url) { openedPages.add (url.toString (false)); };
        editor.addAndMakeVisible (*notice);
        // A small strip near the top right of the 620 by 390 parent; the parent is never put on
        // screen, so the notice does not report itself as showing.
        notice->setBounds (474, 5, 112, 14);
    }

    ~NoticeFixture()
    {
        // The notice is destroyed while the editor still holds the look-and-feel its menu uses,
        // and the look-and-feel is cleared before the editor itself goes.
        notice.reset();
        editor.setLookAndFeel (nullptr);
    }

    void publish (const Snapshot& snapshot)
    {
        // Taking the service's stateMutex replaces the snapshot whole, so a reader never sees it
        // half written.
        const std::lock_guard<std::mutex> lock (service.stateMutex);
        service.snapshot = snapshot;
    }

    Snapshot published() const
    {
        const std::lock_guard<std::mutex> lock (service.stateMutex);
        return service.snapshot;
    }

    /** Runs the notice's click callback and returns the menu window it opened. Without a display the
        framework dismisses an open menu at its next timer tick (no window of the process has focus),
        so the menu is opened here directly, not through a queued click, and used at once. */
    juce::Component* click()
    {
        notice->onClick();
        // The open menu is the current modal component; this is null if onClick opened none.
        return juce::Component::getCurrentlyModalComponent();
    }

    /** Clicks the notice and picks an item of the menu it opened, as the menu does when one is chosen. */
    void choose (int id)
    {
        auto* menu = click();
        ASSERT_NE (menu, nullptr);
        // Ending the modal state with an id stands in for picking that item, and 0 means
        // dismissed. The 50 ms of dispatching delivers the menu's result to the notice.
        menu->exitModalState (id);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    /** Starts the worker and waits for the pass that applies the queued commands and writes the file. */
    juce::var stateAfterPass()
    {
        // The fresh HOME has no state file until a pass writes one, so the file's appearance marks
        // the pass that applied the queued choice.
        service.setVisible (true);
        service.setVisible (false);
        EXPECT_TRUE (pumpUntil ([] { return stateFile().existsAsFile(); }));
        return kvl::updates::readState (stateFile(), kvl::updates::kStateSizeLimit);
    }
};

// One flattened menu row, so whole menus can be compared with == and printed readably when a test
// fails.
struct MenuLine
{
    int id;
    juce::String text;
    bool enabled, ticked, separator, header;

    bool operator== (const MenuLine& o) const
    {
        return id == o.id && text == o.text && enabled == o.enabled && ticked == o.ticked
            && separator == o.separator && header == o.header;
    }
};

// Prints only the flags that are set, e.g. {5 "Automatically check for updates" enabled ticked}.
std::ostream& operator<< (std::ostream& out, const MenuLine& l)
{
    return out << "{" << l.id << " \"" << l.text << "\"" << (l.enabled ? " enabled" : "") << (l.ticked ? " ticked" : "")
               << (l.separator ? " separator" : "") << (l.header ? " header" : "") << "}";
}

std::vector<MenuLine> linesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    // MenuItemIterator walks the top-level items in order, separators and section headers
    // included.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        lines.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.isSeparator, item.isSectionHeader });
    }
    return lines;
}

// In expected rows, a header and a separator both have id 0 and count as enabled; a separator has
// no text.
MenuLine header (const juce::String& text) { return { 0, text, true, false, false, true }; }
MenuLine item (int id, const juce::String& text, bool enabled = true, bool ticked = false) { return { id, text, enabled, ticked, false, false }; }
MenuLine separator() { return { 0, {}, true, false, true, false }; }
} // namespace

// The idle button shows the version and never takes keyboard focus, not even on a click.
TEST (UpdateNotice, StartsAsATextOnlyButtonWithTheVersion)
{
    NoticeFixture f;

    EXPECT_EQ (f.notice->getComponentID(), "kvl-update-notice");
    EXPECT_EQ (f.notice->getButtonText(), "1.0.2");
    EXPECT_EQ (f.notice->getTooltip(), kIdleTooltip);
    EXPECT_FALSE (f.notice->getWantsKeyboardFocus());
    EXPECT_FALSE (f.notice->getMouseClickGrabsKeyboardFocus());
    EXPECT_FALSE (f.notice->isShowing());
}

TEST (UpdateNotice, TextAndTooltipFollowThePublishedState)
{
    const auto withUpdate = [] (const std::string& label, const juce::String& status)
    {
        Snapshot s;
        s.update = releaseOf (5, label);
        s.status = status;
        return s;
    };
    const auto withStatus = [] (const juce::String& status) { Snapshot s; s.status = status; return s; };
    // The dash, built from its UTF-8 bytes, is the joint between the release label and the hint in
    // an offer's tooltip.
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    // An offer replaces the version text with "Update available" and its tooltip is label, dash
    // and hint, whether or not a status is set. Without an offer, a status replaces only the idle
    // tooltip.
    const struct { const char* what; Snapshot snapshot; juce::String text, tooltip; } cases[] = {
        { "nothing to offer", Snapshot(), "1.0.2", kIdleTooltip },
        { "a check running", withStatus ("Checking..."), "1.0.2", "Checking..." },
        { "a failed check", withStatus ("Unable to check. Try again later."), "1.0.2", "Unable to check. Try again later." },
        { "an offer", withUpdate ("2.0 beta", {}), "Update available", "2.0 beta" + dash + "click for download and reminder options" },
        { "an offer after a check", withUpdate ("2.0 \xf0\x9f\xa7\x83", "Update available"), "Update available",
          juce::String::fromUTF8 ("2.0 \xf0\x9f\xa7\x83") + dash + "click for download and reminder options" },
    };
    NoticeFixture f;
    for (const auto& c : cases)
    {
        f.publish (c.snapshot);
        // refresh copies the published snapshot into the button at once, without waiting for the
        // notice's timer.
        f.notice->refresh (false);
        EXPECT_EQ (f.notice->getButtonText(), c.text) << c.what;
        EXPECT_EQ (f.notice->getTooltip(), c.tooltip) << c.what;
    }
}

TEST (UpdateNotice, TheRealTimerCopiesThePublishedStateWithinATick)
{
    NoticeFixture f;
    Snapshot offer;
    offer.update = releaseOf (5, "1.1");
    f.publish (offer);

    // refresh is not called here: the notice's own timer must pick up each change within 1.5 s.
    EXPECT_TRUE (pumpUntil ([&] { return f.notice->getButtonText() == "Update available"; }, 1500));
    f.publish (Snapshot());
    EXPECT_TRUE (pumpUntil ([&] { return f.notice->getButtonText() == "1.0.2"; }, 1500));
}

TEST (UpdateNotice, MenuHoldsTheItemsOfEachState)
{
    // Builds a snapshot with or without release 5 labelled "2.0 beta", plus the given status and
    // toggle values.
    const auto snapshotOf = [] (bool update, const juce::String& status, bool automatic, bool beta)
    {
        Snapshot s;
        if (update)
            s.update = releaseOf (5, "2.0 beta");
        s.status = status;
        s.automatic = automatic;
        s.beta = beta;
        return s;
    };
    // An offer puts its label in the header and adds items 1 to 3 and a separator. A non-empty
    // status adds a disabled item 99. Items 4 to 6 follow in every case, with 5 and 6 ticked from
    // automatic and beta.
    const struct { const char* what; Snapshot snapshot; std::vector<MenuLine> lines; } cases[] = {
        { "nothing to offer", snapshotOf (false, {}, true, false),
          { header ("1.0.2"), item (4, "Check now"), item (5, "Automatically check for updates", true, true),
            item (6, "Include beta releases", true, false) } },
        { "a check running, automatic off, beta on", snapshotOf (false, "Checking...", false, true),
          { header ("1.0.2"), item (99, "Checking...", false), item (4, "Check now"),
            item (5, "Automatically check for updates", true, false), item (6, "Include beta releases", true, true) } },
        { "an offer", snapshotOf (true, {}, true, true),
          { header ("2.0 beta"), item (1, "Open download page"), item (2, "Remind me in 3 days"), item (3, "Skip this version"),
            separator(), item (4, "Check now"), item (5, "Automatically check for updates", true, true),
            item (6, "Include beta releases", true, true) } },
        { "an offer after a check", snapshotOf (true, "Update available", false, false),
          { header ("2.0 beta"), item (1, "Open download page"), item (2, "Remind me in 3 days"), item (3, "Skip this version"),
            separator(), item (99, "Update available", false), item (4, "Check now"),
            item (5, "Automatically check for updates", true, false), item (6, "Include beta releases", true, false) } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (linesOf (Indicator::menuFor (c.snapshot, "1.0.2")), c.lines) << c.what;
}

TEST (UpdateNotice, ClickOpensTheMenuInsideTheEditorInItsLookAndFeel)
{
    NoticeFixture f;

    auto* menu = f.click();

    ASSERT_NE (menu, nullptr);
    // The menu sits inside the editor component rather than in its own window, and it takes the
    // editor's look-and-feel.
    EXPECT_EQ (menu->getParentComponent(), &f.editor);
    EXPECT_EQ (&menu->getLookAndFeel(), &getFlatCreamAlertLookAndFeel());
    // Dismissed with 0, which the choice tests show leaves the state untouched.
    menu->exitModalState (0);
}

TEST (UpdateNotice, ASecondClickClosesTheOpenMenuAndOpensOneFromAFreshCopy)
{
    NoticeFixture f;
    // The SafePointer becomes null if the first menu is deleted, which the check below allows for.
    juce::Component::SafePointer<juce::Component> first (f.click());
    ASSERT_NE (first, nullptr);

    Snapshot beta;
    beta.beta = true;
    f.publish (beta);
    auto* second = f.click();
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second, first.getComponent());
    // The first menu must either be gone, or be hidden and no longer modal.
    EXPECT_TRUE (first == nullptr || (! first->isVisible() && ! first->isCurrentlyModal()));

    // The fresh menu carries the fresh copy: choosing the beta item now turns beta releases off.
    second->exitModalState (Indicator::betaReleasesItem);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    const auto state = f.stateAfterPass();
    // isBool as well, so a missing property, which also reads as false, would not pass.
    EXPECT_FALSE ((bool) state["beta"]);
    EXPECT_TRUE (state["beta"].isBool());
}

TEST (UpdateNotice, EachMenuChoiceReachesTheService)
{
    // Taken before the choice, so a three-day snooze must end between now + 259200 and the time of
    // the check + 259200; 259200 is three days in seconds.
    const auto now = nowSeconds();
    const auto snoozedForThreeDays = [now] (const juce::var& s)
    {
        const auto until = (juce::int64) s["snoozeUntil"];
        return until >= now + 259200 && until <= nowSeconds() + 259200;
    };
    const auto skippedList = [] (const juce::var& s)
    {
        std::vector<juce::int64> list;
        if (const auto* a = s["skipped"].getArray())
            for (const auto& v : *a)
                list.push_back ((juce::int64) v);
        return list;
    };
    // No snooze, no skipped sequence, automatic on and beta off: what the state reads after a pass
    // that the choice did not change.
    const auto untouched = [&] (const juce::var& s)
    {
        return (juce::int64) s["snoozeUntil"] == 0 && skippedList (s).empty() && (bool) s["automatic"] && ! (bool) s["beta"];
    };

    struct Case
    {
        const char* what;
        bool update, automatic, beta;
        int id;
        std::function<bool (const juce::var&)> expected;
        bool opensPage;
    };
    // Opening the page also snoozes for three days. Items that act on an offer do nothing without
    // one. Toggles flip the value the menu showed. The status line (99) and a dismissal (0) change
    // nothing.
    const Case cases[] = {
        { "open download page", true, true, false, 1, snoozedForThreeDays, true },
        { "open download page without an offer", false, true, false, 1, untouched, false },
        { "remind me in 3 days", true, true, false, 2, snoozedForThreeDays, false },
        { "skip this version", true, true, false, 3, [&] (const juce::var& s) { return skippedList (s) == std::vector<juce::int64> { 5 }; }, false },
        { "skip without an offer", false, true, false, 3, untouched, false },
        { "automatic shown ticked", false, true, false, 5, [] (const juce::var& s) { return ! (bool) s["automatic"]; }, false },
        { "automatic shown unticked", false, false, false, 5, [] (const juce::var& s) { return (bool) s["automatic"]; }, false },
        { "beta shown unticked", false, true, false, 6, [] (const juce::var& s) { return (bool) s["beta"]; }, false },
        { "beta shown ticked", false, true, true, 6, [] (const juce::var& s) { return ! (bool) s["beta"]; }, false },
        { "the status line", false, true, false, 99, untouched, false },
        { "dismissed", true, true, false, 0, untouched, false },
    };
    for (const auto& c : cases)
    {
        // A fresh fixture per case gives each case its own HOME, so no state file carries over
        // between cases.
        NoticeFixture f;
        Snapshot shown;
        if (c.update)
            shown.update = releaseOf (5, "1.1");
        shown.automatic = c.automatic;
        shown.beta = c.beta;
        // A status is set so that every menu has item 99 to choose.
        shown.status = "Checking...";
        f.publish (shown);

        f.choose (c.id);
        const auto state = f.stateAfterPass();

        EXPECT_TRUE (c.expected (state)) << c.what << ": " << juce::JSON::toString (state, true);
        // Only item 1 with an offer opens a page: the site with /downloads/quendle appended.
        EXPECT_EQ (f.openedPages, c.opensPage ? juce::StringArray { kSite + "/downloads/quendle" } : juce::StringArray()) << c.what;
    }
}

TEST (UpdateNotice, CheckNowAsksTheServiceForACheck)
{
    NoticeFixture f;
    f.choose (Indicator::checkNowItem);
    f.stateAfterPass();

    // The status is published by the service rather than set by the menu, so the test waits for it
    // before comparing.
    EXPECT_TRUE (pumpUntil ([&] { return f.published().status.isNotEmpty(); }));
    EXPECT_EQ (f.published().status, "Checking...");
}

TEST (UpdateNotice, TogglesActOnTheStateTheMenuShowed)
{
    NoticeFixture f;
    auto* menu = f.click();
    ASSERT_NE (menu, nullptr);

    Snapshot changedMeanwhile;
    // The menu opened earlier showed automatic checks ticked; the service now says off, yet
    // choosing the item must still turn automatic off, acting on what the menu showed.
    changedMeanwhile.automatic = false;
    f.publish (changedMeanwhile);
    menu->exitModalState (Indicator::automaticChecksItem);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_FALSE ((bool) f.stateAfterPass()["automatic"]);
}

TEST (UpdateNotice, AChoiceArrivingAfterTheNoticeIsGoneIsDropped)
{
    NoticeFixture f;
    Snapshot offer;
    offer.update = releaseOf (5, "1.1");
    f.publish (offer);
    ASSERT_NE (f.click(), nullptr);

    // Destroying the notice must close its menu, and no snooze or skip may reach the service
    // afterwards.
    f.notice.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    const auto state = f.stateAfterPass();
    EXPECT_EQ ((juce::int64) state["snoozeUntil"], 0);
    EXPECT_EQ (state["skipped"].size(), 0);
}

TEST (UpdateNotice, FontIsTwelveAtTheHeaderHeightAndShrinksBelowIt)
{
    // The points fixed here: 12 at heights 14 and 13, and 9 at a height of 10.
    EXPECT_EQ (Indicator::fontHeightFor (14), 12.0f);
    EXPECT_EQ (Indicator::fontHeightFor (13), 12.0f);
    EXPECT_EQ (Indicator::fontHeightFor (10), 9.0f);
}

/** A notice that shows on a real service whose cached feed offers release 5: the worker claims the
    lease and publishes the offer, and the notice reports it. */
TEST (UpdateNotice, ReportsAnOfferOncePerAppearance)
{
    NoticeFixture f;
    // A one-entry feed whose release has sequence 5.
    const auto feed = quendle::testing::feedOf ({ [] { quendle::testing::FeedEntry e; e.sequence = "5"; return e; }() });
    const auto writeCache = [&] (juce::int64 shownAt)
    {
        // Written as another instance would: under the state lock, tried until it is free.
        std::optional<kvl::updates::FileLock> lock;
        // Up to 200 tries, 10 ms apart, each with a new FileLock; a lock that failed is discarded
        // rather than retried.
        for (int i = 0; i < 200 && ! (lock && lock->isHeld()); ++i)
        {
            lock.reset();
            lock.emplace (kvl::updates::updateFolder().getChildFile ("quendle.lock"));
            if (! lock->isHeld())
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        ASSERT_TRUE (lock->isHeld());
        auto state = kvl::updates::readState (stateFile(), kvl::updates::kStateSizeLimit);
        // A fresh fetch time and the feed text give the service a cached feed; shownAt starts at
        // 0, the value the test waits to see change.
        state.getDynamicObject()->setProperty ("fetchedAt", nowSeconds());
        state.getDynamicObject()->setProperty ("feed", juce::String (feed));
        state.getDynamicObject()->setProperty ("shownAt", shownAt);
        state.getDynamicObject()->setProperty ("presented", false);
        ASSERT_TRUE (kvl::updates::writeState (stateFile(), state));
    };
    const auto shownAt = [] { return (juce::int64) kvl::updates::readState (stateFile(), kvl::updates::kStateSizeLimit)["shownAt"]; };
    // Ticks of a showing notice, driven here since a headless test has no window to show it in.
    const auto tickShowingUntil = [&] (auto condition, int timeoutMs)
    {
        // Each 50 ms step calls refresh(true) as a showing notice's tick would, then checks again;
        // the lambda returns the condition's last value.
        for (int waited = 0; waited < timeoutMs && ! condition(); waited += 50)
        {
            f.notice->refresh (true);
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
        return condition();
    };

    // The folder must exist before the lock file inside it can be taken.
    kvl::updates::updateFolder().createDirectory();
    writeCache (0);
    ASSERT_TRUE (tickShowingUntil ([&] { return shownAt() != 0; }, 4000));
    const auto firstReport = shownAt();
    EXPECT_EQ (f.notice->getButtonText(), "Update available");

    // Still offered two seconds later: a report on every tick would have moved the stamp.
    tickShowingUntil ([] { return false; }, 2200);
    // The condition above never held, so that was 2.2 s of showing ticks; an unchanged stamp means
    // the offer was reported only once.
    EXPECT_EQ (shownAt(), firstReport);
    EXPECT_EQ (f.notice->getButtonText(), "Update available");

    // Hidden, the offer goes; once it comes back it is reported again.
    for (int i = 0; i < 60 && f.notice->getButtonText() != "1.0.2"; ++i)
    {
        // Ticks that are not showing, for up to 3 s, until the offer is withdrawn and the button
        // shows the version again.
        f.notice->refresh (false);
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    ASSERT_EQ (f.notice->getButtonText(), "1.0.2");
    // shownAt is reset to 0, so a new non-zero stamp proves the offer was reported again on its
    // new appearance.
    writeCache (0);
    ASSERT_TRUE (tickShowingUntil ([&] { return shownAt() != 0; }, 4000));
}
