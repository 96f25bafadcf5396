/*
 * Shows the update service's state as a small text button: the build's version while idle, "Update
 * available" with the release's label in the tooltip when the service holds an update. A 500 ms
 * timer copies the service's snapshot under its mutex, updates text and tooltip, tells the service
 * whether the button is showing and reports Presented once per offered release. A click opens a
 * popup menu built from one snapshot copy; the chosen item is applied against that same copy, and
 * MenuClickGuard covers the parent while the menu is open.
 */
#include "updates/Indicator.h"

namespace kvl::updates
{
namespace
{
// The refresh period, in milliseconds.
constexpr int kTickMs = 500;
const juce::String kIdleTooltip ("Update settings and Check now");
const juce::String kUpdateText ("Update available");
const juce::String kUpdateTooltipSuffix = juce::String::fromUTF8 (" \xe2\x80\x94 click for download and reminder options");

// How often, in milliseconds, the guard checks whether it may hide.
constexpr int kGuardCheckMs = 30;

juce::String textOf (const std::string& utf8) { return juce::String::fromUTF8 (utf8.data(), (int) utf8.size()); }
} // namespace

/** Lies over the notice's parent, just under the open menu, from the moment the menu opens until it
    has closed and no mouse button is down. The framework closes a menu on a click outside it and then
    hands that same click to whatever lies beneath, where it would press a switch or move a fader:
    here it lands on this instead and does nothing, except that a click on the notice opens a fresh
    menu. */
class Indicator::MenuClickGuard : public juce::Component, private juce::Timer
{
public:
    // The guard takes no keyboard focus, so covering the parent does not move focus from where it
    // was.
    explicit MenuClickGuard (Indicator& owner) : notice (owner)
    {
        setWantsKeyboardFocus (false);
        setMouseClickGrabsKeyboardFocus (false);
    }

    ~MenuClickGuard() override { stopTimer(); }

    void cover (juce::Component& parent)
    {
        // Added once per parent; addChildComponent adds it hidden, and it is shown below.
        if (getParentComponent() != &parent)
            parent.addChildComponent (this);
        // Covers the whole parent, so every click outside the menu within the parent lands on the
        // guard.
        setBounds (parent.getLocalBounds());
        setVisible (true);
        toFront (false); // below the menu, which is always on top
        // Keeps checking because the menu can close without any click reaching the guard.
        startTimer (kGuardCheckMs);
    }

    // Remembers whether the press began over the notice, so a drag from elsewhere onto it does not
    // count.
    void mouseDown (const juce::MouseEvent& e) override { pressedOnNotice = isOnNotice (e); }

    void mouseUp (const juce::MouseEvent& e) override
    {
        const bool clickedNotice = pressedOnNotice && isOnNotice (e);
        pressedOnNotice = false;
        // showMenu reopens the menu and covers the parent again, so the guard stays up.
        if (clickedNotice)
            notice.showMenu();
        else
            uncoverOnceDone();
    }

private:
    void timerCallback() override { uncoverOnceDone(); }

    bool isOnNotice (const juce::MouseEvent& e) const
    {
        // Adding the guard's position turns the event into parent coordinates, where the notice's
        // bounds are given.
        return notice.getBounds().toFloat().contains (e.position + getPosition().toFloat());
    }

    // A press the framework has not delivered yet counts too: it still lands here.
    void uncoverOnceDone()
    {
        // Stays while the menu is open or a button is down, in the framework's view or in the live
        // modifier state.
        if (notice.isMenuOpen() || isMouseButtonDown()
            || juce::ComponentPeer::getCurrentModifiersRealtime().isAnyMouseButtonDown())
            return;
        stopTimer();
        setVisible (false);
    }

    Indicator& notice;
    bool pressedOnNotice = false;
};

Indicator::Indicator (Service& serviceToUse) : service (serviceToUse)
{
    setComponentID ("kvl-update-notice");
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    // Shows the build's version until a refresh finds an update.
    setButtonText (service.config.version);
    setTooltip (kIdleTooltip);
    // A normal click opens the menu; clicks while the menu is open reach the guard instead.
    onClick = [this] { showMenu(); };
    startTimer (kTickMs);
}

Indicator::~Indicator()
{
    // Closes the menu first so no modal menu outlives this, then tells the service it is no longer
    // shown.
    closeOpenMenu();
    stopTimer();
    service.setVisible (false);
}

void Indicator::lookAndFeelChanged()
{
    // Closes a menu still drawn with the look-and-feel it was opened with; closeOpenMenu also
    // detaches it from that look-and-feel.
    closeOpenMenu();
}

float Indicator::fontHeightFor (int componentHeight)
{
    // One pixel under the component height, capped at 12: a 10 px button uses 9, anything from 13
    // px up uses 12.
    return (float) juce::jmin (componentHeight - 1, 12);
}

void Indicator::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const bool lit = shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown;
    // Full opacity while hovered or pressed, 0.85 otherwise.
    g.setColour (findColour (juce::TextButton::textColourOffId, false).withAlpha (lit ? 1.0f : 0.85f));
    g.setFont (juce::Font (fontHeightFor (getHeight()), juce::Font::plain));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centredLeft, true);
}

void Indicator::timerCallback()
{
    refresh (isShowing());
}

Snapshot Indicator::copySnapshot() const
{
    // Holds the service's lock only for the copy, so painting and menus work on a private copy.
    const std::lock_guard<std::mutex> lock (service.stateMutex);
    return service.snapshot;
}

void Indicator::refresh (bool showing)
{
    // Visibility goes to the service on every refresh, whether or not an update is held.
    service.setVisible (showing);
    const auto copy = copySnapshot();

    if (copy.update)
    {
        setButtonText (kUpdateText);
        setTooltip (textOf (copy.update->versionLabel) + kUpdateTooltipSuffix);
        // Reported once per appearance, and only once someone can have seen it.
        if (showing && copy.update->sequence != lastPresentedSequence)
        {
            lastPresentedSequence = copy.update->sequence;
            service.action (Action::Presented, lastPresentedSequence);
        }
    }
    else
    {
        // Reset so that a release offered again after disappearing is reported again.
        lastPresentedSequence = 0;
        setButtonText (service.config.version);
        // A status text from the service takes the tooltip when there is one.
        setTooltip (copy.status.isNotEmpty() ? copy.status : kIdleTooltip);
    }
}

void Indicator::closeOpenMenu()
{
    // A menu already deleted gives null here and is skipped.
    if (auto* menu = activeMenu.getComponent())
    {
        menu->setLookAndFeel (nullptr);
        menu->setVisible (false);
        // Ends the menu's modal state with result 0, which applyMenuChoice ignores.
        menu->exitModalState (0);
    }
    activeMenu = nullptr;
}

bool Indicator::isMenuOpen() const
{
    // Once closeOpenMenu hides the menu this is false, even before the pointer is cleared.
    return activeMenu != nullptr && activeMenu->isVisible();
}

juce::PopupMenu Indicator::menuFor (const Snapshot& copy, const juce::String& version)
{
    juce::PopupMenu menu;
    // Headed by the update's label, or by the version when there is no update.
    menu.addSectionHeader (copy.update ? textOf (copy.update->versionLabel) : version);
    if (copy.update)
    {
        menu.addItem (openDownloadPageItem, "Open download page");
        menu.addItem (remindLaterItem, "Remind me in 3 days");
        menu.addItem (skipVersionItem, "Skip this version");
        menu.addSeparator();
    }
    if (copy.status.isNotEmpty())
        menu.addItem (statusItem, copy.status, false);
    menu.addItem (checkNowItem, "Check now");
    menu.addItem (automaticChecksItem, "Automatically check for updates", true, copy.automatic);
    menu.addItem (betaReleasesItem, "Include beta releases", true, copy.beta);
    return menu;
}

void Indicator::showMenu()
{
    // Only one menu is open at a time.
    closeOpenMenu();
    // The framework places a menu on a screen and fails without one (a session with no display).
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;
    const auto copy = copySnapshot();

    auto menu = menuFor (copy, service.config.version);
    menu.setLookAndFeel (&getLookAndFeel());

    // withDeletionCheck lets the framework dismiss the menu if this component is deleted.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withParentComponent (getParentComponent())
                             .withDeletionCheck (*this)
                             .withMaximumNumColumns (1);

    // The callback holds a safe pointer, so a choice arriving after this notice is gone does
    // nothing, and a snapshot copy, so the choice acts on what the menu showed.
    menu.showMenuAsync (options, [notice = juce::Component::SafePointer<Indicator> (this), copy] (int id)
    {
        if (notice != nullptr)
            notice->applyMenuChoice (id, copy);
    });
    // Takes the modal component as the menu just shown, so closeOpenMenu can dismiss it later.
    activeMenu = juce::Component::getCurrentlyModalComponent();

    // The guard is made lazily and only when there is a parent to cover and the menu really
    // opened.
    if (auto* parent = getParentComponent(); parent != nullptr && isMenuOpen())
    {
        if (clickGuard == nullptr)
            clickGuard = std::make_unique<MenuClickGuard> (*this);
        clickGuard->cover (*parent);
    }
}

juce::URL Indicator::downloadPage (const juce::String& site, const juce::String& productId)
{
    // The site followed by "/downloads/" and the product id.
    return juce::URL (site + "/downloads/" + productId);
}

void Indicator::applyMenuChoice (int id, const Snapshot& copy)
{
    switch (id)
    {
        case openDownloadPageItem:
            if (copy.update)
            {
                openPage (downloadPage (service.config.site, service.config.productId));
                // Opening the page also snoozes the notice.
                service.action (Action::Snooze, 0);
            }
            break;
        case remindLaterItem:
            service.action (Action::Snooze, 0);
            break;
        case skipVersionItem:
            if (copy.update)
                service.action (Action::Skip, copy.update->sequence);
            break;
        case checkNowItem:
            service.action (Action::CheckNow, 0);
            break;
        // The toggles act on the state the menu showed.
        case automaticChecksItem:
            service.action (copy.automatic ? Action::DisableAutomatic : Action::EnableAutomatic, 0);
            break;
        case betaReleasesItem:
            service.action (copy.beta ? Action::DisableBeta : Action::EnableBeta, 0);
            break;
        // Result 0 from a dismissed or closed menu, and any unknown id, lands here.
        default:
            break;
    }
}
} // namespace kvl::updates
