#include "editor/FlatCreamAlertLookAndFeel.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/EditorProbe.h"
#include "support/RecordingGraphicsContext.h"
#include "support/ScopedHome.h"
#include "support/SoftwareRender.h"

#include <gtest/gtest.h>

// Windows of their own (alert windows, popup menus) need a display: this binary runs under a virtual
// X server.
namespace
{
void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** Moves the pointer as a user's hand would. The framework only queues the request; reading the
    position back sends it to the X server, which an idle editor's repaints no longer happen to do. */
void movePointerTo (juce::Point<int> screenPosition)
{
    juce::Desktop::setMousePosition (screenPosition);
    juce::ModifierKeys::getCurrentModifiersRealtime();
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
