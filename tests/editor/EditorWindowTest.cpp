#include "editor/FlatCreamAlertLookAndFeel.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/EditorProbe.h"
#include "support/RecordingGraphicsContext.h"
#include "support/ScopedHome.h"
#include "support/SoftwareRender.h"
#include "support/XInput.h"

#include <gtest/gtest.h>

// Windows of their own (alert windows, popup menus) need a display: this binary runs under a virtual
// X server.
namespace
{
void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** Moves the pointer as a user's hand would, from another X client. Warping it from this process and
    reading it back would pull the motion into this client's queue unseen, where it can wait for the
    next event from the server. */
void movePointerTo (juce::Point<int> screenPosition)
{
    EXPECT_TRUE (quendle::testing::moveMouseTo (screenPosition));
}

/** Repaints a window 30 times a second, as one whose meters move does. The framework reads the X
    server's answer to a pointer move the test makes together with the replies of other requests, and
    dispatches it only when more comes in; a window that keeps painting keeps that coming. */
struct KeepPainting : juce::Timer
{
    explicit KeepPainting (juce::Component& c) : window (c) { startTimerHz (30); }
    ~KeepPainting() override { stopTimer(); }
    void timerCallback() override { window.repaint(); }
    juce::Component& window;
};

juce::File outputFile (const juce::String& name)
{
    return juce::File (QUENDLE_TEST_OUTPUT_DIR).getChildFile (name);
}

/** A host's window around the editor. */
struct HostWindow : juce::DocumentWindow
{
    explicit HostWindow (juce::Component& content) : juce::DocumentWindow ("Quendle", juce::Colours::darkgrey, 0)
    {
        setContentNonOwned (&content, true);
        setVisible (true);
    }
    ~HostWindow() override { clearContentComponent(); }
    void closeButtonPressed() override {}
};

/** The top-level windows that are not the given one: an open menu shows up here. */
std::vector<juce::Component*> otherTopLevelWindows (const juce::Component& known)
{
    std::vector<juce::Component*> found;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != &known && c->isVisible())
            found.push_back (c);
    return found;
}

/** Pumps the message loop in short slices until the condition holds or the time runs out. */
template <typename Condition>
bool pumpUntil (Condition condition, int timeoutMs = 5000)
{
    for (auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
         juce::Time::getMillisecondCounter() < end;)
    {
        if (condition())
            return true;
        pump (20);
    }
    return condition();
}

/** Every parameter's value, in the processor's order. */
std::vector<float> parameterValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

/** A point of a component on the screen, from its own top-left corner. */
juce::Point<int> onScreen (const juce::Component& c, juce::Point<int> local)
{
    return c.localPointToGlobal (local);
}

juce::Point<int> centreOnScreen (const juce::Component& c)
{
    return c.getScreenBounds().getCentre();
}

/** The editor in a host's window at a known place on a screen with nothing else on it; the update
    service is kept from its passes (a file where its folder would go), so the notice stays idle. */
struct WindowedEditor
{
    WindowedEditor()
    {
        home.path().getChildFile (".config").replaceWithText ("not a folder");
        window.setTopLeftPosition (60, 60);
        pump (100);
    }

    const quendle::testing::ScopedHome home;
    QuendleAudioProcessor processor;
    QuendleAudioProcessorEditor editor { processor };
    HostWindow window { editor };
};

/** The text a component paints, its lines joined by single spaces. */
juce::String paintedText (juce::Component& component)
{
    juce::StringArray lines;
    for (const auto& run : quendle::testing::textRuns (quendle::testing::recordPaint (component)))
        lines.add (run.text);
    return lines.joinIntoString (" ");
}
} // namespace

TEST (EditorWindows, AlertWindowTakesTheCreamLookEvenWhenItsComponentHasAnother)
{
    juce::LookAndFeel_V4 other;
    juce::Component owner;
    owner.setLookAndFeel (&other);

    auto& laf = getFlatCreamAlertLookAndFeel();
    std::unique_ptr<juce::AlertWindow> window (laf.createAlertWindow (
        "Update available", "Quendle 1.1.0 is available. You have 1.0.2.", "Download", "Later", "Skip",
        juce::MessageBoxIconType::InfoIcon, 3, &owner));
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (&window->getLookAndFeel(), &laf);
    EXPECT_EQ (window->findColour (juce::AlertWindow::backgroundColourId), juce::Colour (0xffd6d3c9));
    EXPECT_EQ (window->getNumButtons(), 3);

    int buttons = 0;
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            ++buttons;
            EXPECT_EQ (&button->getLookAndFeel(), &laf) << button->getButtonText();
            EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId), juce::Colour (0xffe4e1d6));
        }
    EXPECT_EQ (buttons, 3);

    EXPECT_TRUE (quendle::testing::writePng (quendle::testing::renderComponent (*window, 2.0f),
                                             outputFile ("alert-window.png")));
    window.reset();
    owner.setLookAndFeel (nullptr);
}

// This framework's menus draw in the default look unless told otherwise, even with a target inside the
// editor; a control that opens one hands it the look it inherits from the editor.
TEST (EditorWindows, APopupMenuOpenedByAControlWithTheLookItInheritsShowsInTheCreamLook)
{
    QuendleAudioProcessor processor;
    QuendleAudioProcessorEditor editor (processor);
    HostWindow window (editor);
    pump (20);

    juce::PopupMenu menu;
    menu.addSectionHeader ("Update available");
    menu.addItem (1, "Download Quendle 1.1.0");
    menu.addItem (2, "Remind me tomorrow");
    menu.addSeparator();
    menu.addItem (3, "Check automatically", true, true);
    menu.addItem (4, "Include beta releases", false, false);
    auto& control = QuendleEditorProbe::hqButton (editor);
    menu.setLookAndFeel (&control.getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&control));
    pump (50);

    const auto menus = otherTopLevelWindows (window);
    ASSERT_EQ (menus.size(), 1u);
    EXPECT_EQ (&menus[0]->getLookAndFeel(), &getFlatCreamAlertLookAndFeel());
    EXPECT_TRUE (quendle::testing::writePng (quendle::testing::renderComponent (*menus[0], 2.0f),
                                             outputFile ("popup-menu-open.png")));

    juce::PopupMenu::dismissAllActiveMenus();
    pump (20);
}

// The pointer really moves: the X server sends the window its motion, and the framework's tooltip
// window finds the notice under it.
TEST (EditorWindows, HoveringTheUpdateNoticeShowsItsCurrentTooltipIdleWithAnOfferAndWithAStatus)
{
    // A file where the update folder would go keeps the service's worker from starting its passes,
    // so the states below are the only ones the notice reads.
    const quendle::testing::ScopedHome home;
    ASSERT_TRUE (home.path().getChildFile (".config").replaceWithText ("not a folder"));

    QuendleAudioProcessor processor;
    auto& service = processor.getUpdateService();
    QuendleAudioProcessorEditor editor (processor);
    HostWindow window (editor);
    const KeepPainting painting (window);
    pump (50);

    auto* notice = QuendleEditorProbe::updateNotice (editor);
    auto* tooltips = QuendleEditorProbe::tooltipWindow (editor);
    ASSERT_NE (notice, nullptr);
    ASSERT_NE (tooltips, nullptr);

    const auto withOffer = []
    {
        kvl::updates::Snapshot s;
        s.update = kvl::updates::Release { 7, "1.1.0", "stable", 110000, { "x86_64" }, { "VST3" } };
        return s;
    };
    const auto withStatus = [] (const juce::String& status)
    {
        kvl::updates::Snapshot s;
        s.status = status;
        return s;
    };
    const struct
    {
        const char* what;
        kvl::updates::Snapshot snapshot;
        juce::String tooltip;
    } cases[] = {
        { "nothing to offer", {}, "Update settings and Check now" },
        { "an offer", withOffer(),
          juce::String::fromUTF8 ("1.1.0 \xe2\x80\x94 click for download and reminder options") },
        { "a check running", withStatus ("Checking..."), "Checking..." },
        { "nothing to offer again", {}, "Update settings and Check now" },
    };

    // Away from the notice: over the master meter, which has no tooltip.
    const auto away = editor.localPointToGlobal (juce::Point<int> (510, 300));
    const auto overNotice = notice->getScreenBounds().getCentre();

    for (const auto& c : cases)
    {
        movePointerTo (away);
        {
            const std::lock_guard<std::mutex> lock (service.stateMutex);
            service.snapshot = c.snapshot;
        }
        // The notice takes the state on its own 500 ms tick.
        ASSERT_TRUE (pumpUntil ([&] { return notice->getTooltip() == c.tooltip; })) << c.what;
        ASSERT_TRUE (pumpUntil ([&] { return ! tooltips->isVisible(); })) << c.what;

        movePointerTo (overNotice);
        ASSERT_TRUE (pumpUntil ([&] { return tooltips->isVisible(); })) << c.what;

        EXPECT_EQ (paintedText (*tooltips), c.tooltip) << c.what;
        EXPECT_EQ (paintedText (*tooltips), notice->getTooltip()) << c.what;
        // Inside the editor, below the pointer.
        EXPECT_EQ (tooltips->getParentComponent(), &editor);
        EXPECT_TRUE (editor.getLocalBounds().contains (tooltips->getBounds())) << c.what;
        EXPECT_GT (tooltips->getY(), editor.getLocalPoint (nullptr, overNotice).y) << c.what;
        if (c.snapshot.update)
        {
            EXPECT_TRUE (quendle::testing::writePng (quendle::testing::renderComponent (editor, 2.0f),
                                                     outputFile ("notice-tooltip-hovered.png")));
        }
    }

    movePointerTo (away);
    EXPECT_TRUE (pumpUntil ([&] { return ! tooltips->isVisible(); }));
}

// Real clicks and keys from the X server. A control that took the keyboard on a click would toggle on
// Return and keep the host from hearing its keys.
TEST (EditorWindows, ClicksOnTheEditorLeaveTheKeyboardAloneAndNoKeyChangesAParameter)
{
    using namespace quendle::testing;
    WindowedEditor w;
    auto& editor = w.editor;
    auto& dryMute = QuendleEditorProbe::dryMute (editor);
    auto& vcaFader = QuendleEditorProbe::fader (editor, 0);

    const struct
    {
        const char* what;
        juce::Point<int> at;
        bool togglesDryMute;
    } clicks[] = {
        { "the empty header", onScreen (editor, { 300, 12 }), false },
        { "a fader's cap", vcaFader.localPointToGlobal (vcaFader.layoutFor (vcaFader.getLocalBounds().toFloat(),
                               (float) vcaFader.valueToProportionOfLength (vcaFader.getValue())).cap.getCentre()).roundToInt(),
          false },
        { "a knob", centreOnScreen (QuendleEditorProbe::drive (editor, 1)), false },
        { "the DRY mute", centreOnScreen (dryMute), true },
    };

    for (const auto& click : clicks)
    {
        SCOPED_TRACE (click.what);
        const bool muteBefore = dryMute.getToggleState();
        auto expected = parameterValues (w.processor);

        ASSERT_TRUE (clickAt (click.at));
        pump (150);
        EXPECT_EQ (dryMute.getToggleState(), click.togglesDryMute ? ! muteBefore : muteBefore);
        expected = parameterValues (w.processor);

        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_FALSE (focused != nullptr && editor.isParentOf (focused))
            << "the keyboard went to " << focused->getName() << " " << typeid (*focused).name();

        for (const auto* key : { "Return", "space", "Tab", "Return", "Tab", "space" })
            ASSERT_TRUE (pressKey (key));
        pump (150);
        EXPECT_EQ (parameterValues (w.processor), expected);
    }
}

// The framework closes a menu on a click outside it and passes the click on to what lies beneath.
TEST (EditorWindows, TheClickThatClosesTheUpdateMenuChangesNothingAndOneOnTheNoticeOpensAFreshMenu)
{
    using namespace quendle::testing;
    WindowedEditor w;
    auto& editor = w.editor;
    auto* notice = QuendleEditorProbe::updateNotice (editor);
    ASSERT_NE (notice, nullptr);
    auto& vcaFader = QuendleEditorProbe::fader (editor, 0);
    const auto openMenu = [] { return juce::Component::getCurrentlyModalComponent(); };

    const struct
    {
        const char* what;
        juce::Point<int> at;
        int button;
    } closers[] = {
        { "a click on the DRY mute", centreOnScreen (QuendleEditorProbe::dryMute (editor)), 1 },
        { "a click on a fader's track far below its cap", onScreen (vcaFader, { vcaFader.getWidth() / 2, vcaFader.getHeight() - 12 }), 1 },
        { "a click on a solo switch", centreOnScreen (QuendleEditorProbe::solo (editor, 0)), 1 },
        { "a secondary click on a mute", centreOnScreen (QuendleEditorProbe::mute (editor, 1)), 3 },
        { "a click on the empty header", onScreen (editor, { 300, 12 }), 1 },
    };

    for (const auto& closer : closers)
    {
        SCOPED_TRACE (closer.what);
        ASSERT_TRUE (clickAt (centreOnScreen (*notice)));
        ASSERT_TRUE (pumpUntil ([&] { return openMenu() != nullptr; }));
        const auto values = parameterValues (w.processor);

        ASSERT_TRUE (clickAt (closer.at, closer.button));
        EXPECT_TRUE (pumpUntil ([&] { return openMenu() == nullptr; }));
        pump (100);
        EXPECT_EQ (parameterValues (w.processor), values);

        // Once the menu has gone, the same click reaches the control again (late enough not to count
        // as a double-click, which resets a fader).
        if (closer.button == 1 && closer.at != onScreen (editor, { 300, 12 }))
        {
            pump (600);
            ASSERT_TRUE (clickAt (closer.at, closer.button));
            pump (150);
            EXPECT_NE (parameterValues (w.processor), values);
        }
    }

    // A click on the notice while its menu is open: that menu goes and a fresh one stays open.
    ASSERT_TRUE (clickAt (centreOnScreen (*notice)));
    ASSERT_TRUE (pumpUntil ([&] { return openMenu() != nullptr; }));
    juce::Component::SafePointer<juce::Component> first (openMenu());
    ASSERT_TRUE (clickAt (centreOnScreen (*notice)));
    pump (1000);
    EXPECT_TRUE (first == nullptr || ! first->isVisible());
    ASSERT_NE (openMenu(), nullptr);
    EXPECT_NE (openMenu(), first.getComponent());
    EXPECT_TRUE (openMenu()->isShowing());

    juce::PopupMenu::dismissAllActiveMenus();
    pump (100);
}
