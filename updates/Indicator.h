#pragma once

#include "updates/Service.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kvl::updates
{
/** The update notice in the editor's header: a text-only button that shows the running build's version,
    or "Update available" while the service offers a release, and opens the update menu when clicked. It
    tells the service every 500 ms whether it is showing and copies the state the service publishes. */
class Indicator : public juce::TextButton, private juce::Timer
{
public:
    /** The menu's result values. */
    enum MenuItem
    {
        openDownloadPageItem = 1,
        remindLaterItem = 2,
        skipVersionItem = 3,
        checkNowItem = 4,
        automaticChecksItem = 5,
        betaReleasesItem = 6,
        statusItem = 99
    };

    /** The service is owned by the processor and outlives every editor. Message thread. */
    explicit Indicator (Service& service);
    ~Indicator() override;

    void lookAndFeelChanged() override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Opens the update menu inside the notice's parent, closing one this notice opened before. The
        click that closes it changes nothing beneath; one on the notice opens a fresh menu. */
    void showMenu();

    /** Whether a menu this notice opened is showing. */
    bool isMenuOpen() const;

    /** One tick of the notice: what the timer does with isShowing() as the argument. */
    void refresh (bool showing);

    /** The menu for a snapshot copy; version is the running build's version text. */
    static juce::PopupMenu menuFor (const Snapshot& copy, const juce::String& version);

    /** The text height of the notice at a component height. */
    static float fontHeightFor (int componentHeight);

    /** The download page of a product on the maker's web site. */
    static juce::URL downloadPage (const juce::String& site, const juce::String& productId);

    /** Opens a page in the user's browser; the default uses the system's browser. */
    std::function<void (const juce::URL&)> openPage = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

private:
    class MenuClickGuard;

    void timerCallback() override;
    void closeOpenMenu();
    Snapshot copySnapshot() const;
    void applyMenuChoice (int id, const Snapshot& copy);

    Service& service;
    juce::Component::SafePointer<juce::Component> activeMenu;
    juce::int64 lastPresentedSequence = 0;
    std::unique_ptr<MenuClickGuard> clickGuard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Indicator)
};
} // namespace kvl::updates
