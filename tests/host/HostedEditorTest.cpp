#include "HostSupport.h"
#include "ScreenGrab.h"
#include "support/XInput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using namespace quendle::testing;

/** Resident memory of this process in kilobytes. */
long residentKb()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));
    return -1;
}

/** A host's plug-in window: the editor as the content of a visible top-level window. */
struct HostWindow : juce::DocumentWindow
{
    HostWindow() : juce::DocumentWindow ("Quendle", juce::Colours::darkgrey, 0) {}
    void closeButtonPressed() override {}
};

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** Opens the editor as a host does, shows it, moves a parameter while it is open and closes it. */
void openChangeAndClose (juce::AudioPluginInstance& plugin, juce::HostedAudioProcessorParameter& drive, float value)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 620);
    EXPECT_EQ (editor->getHeight(), 390);

    {
        HostWindow window;
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
        pump (30);
        EXPECT_NE (window.getPeer(), nullptr);

        drive.setValueNotifyingHost (value);
        pump (30);
        EXPECT_NEAR (drive.getValue(), value, 1e-6);

        window.clearContentComponent();
    }
    editor.reset();
    pump (10);
    EXPECT_EQ (plugin.getActiveEditor(), nullptr);
}
} // namespace

TEST (HostedEditor, OpensAt620By390InAHostWindowFollowsTheHostAndClosesCleanlyManyTimes)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    plugin->prepareToPlay (48000.0, 512);

    auto* drive = findHostedParameter (*plugin, "QNDL_VCA_DRIVE");
    ASSERT_NE (drive, nullptr);

    // The first rounds load fonts and the like once; leaks show as growth after them.
    for (int i = 0; i < 5; ++i)
        openChangeAndClose (*plugin, *drive, 0.1f * (float) i);
    const auto settled = residentKb();

    for (int i = 0; i < 60; ++i)
        openChangeAndClose (*plugin, *drive, (float) (i % 10) / 10.0f);
    const auto after = residentKb();

    // An editor with its forty widgets holds tens of kilobytes: sixty kept ones would show here.
    EXPECT_LT (after - settled, 1000) << "resident memory grew from " << settled << " kB to " << after << " kB";

    plugin->releaseResources();
}

TEST (HostedEditor, ClosingWhileAudioRunsOnAnotherThreadIsSafe)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    auto* drive = findHostedParameter (*plugin, "QNDL_FET_DRIVE");
    ASSERT_NE (drive, nullptr);

    std::atomic<bool> running { true };
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, 512);
                           juce::MidiBuffer midi;
                           juce::Random random (3);
                           while (running.load())
                           {
                               for (int ch = 0; ch < 2; ++ch)
                                   for (int i = 0; i < 512; ++i)
                                       buffer.setSample (ch, i, random.nextFloat() * 2.2f - 1.1f);
                               plugin->processBlock (buffer, midi);
                           }
                       });

    for (int i = 0; i < 15; ++i)
        openChangeAndClose (*plugin, *drive, (float) i / 15.0f);

    running.store (false);
    audio.join();
    plugin->releaseResources();
}

namespace
{
/** A host's window that has the keyboard, as a host's main window does, and hears every key that
    reaches it. */
struct KeyedHostWindow : HostWindow
{
    bool keyPressed (const juce::KeyPress& key) override
    {
        heard.add (key.getTextDescription());
        return true;
    }

    juce::StringArray heard;
};

/** The built plug-in's editor in a host's window at a known place on the screen: what a user sees. */
struct OpenHostedEditor
{
    OpenHostedEditor()
    {
        plugin = loadBuiltPlugin();
        if (plugin == nullptr)
            return;
        plugin->prepareToPlay (48000.0, 512);
        editor.reset (plugin->createEditorIfNeeded());
        if (editor == nullptr)
            return;
        window.setContentNonOwned (editor.get(), true);
        window.setTopLeftPosition (40, 40);
        window.setVisible (true);
        window.toFront (true);
        pump (300);
    }

    ~OpenHostedEditor()
    {
        window.clearContentComponent();
        editor.reset();
        pump (10);
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    /** A point of the plug-in's 620 x 390 editor on the screen. */
    juce::Point<int> at (int x, int y) const { return editor->localPointToGlobal (juce::Point<int> (x, y)); }

    std::vector<float> parameterValues() const
    {
        std::vector<float> values;
        for (auto* parameter : plugin->getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    KeyedHostWindow window;
};

/** Pixels that differ clearly between two grabs of one area. A repaint of part of the editor may
    round a panel's edge a few levels off its full paint; a tip's box and text differ by far more. */
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    constexpr int kClearly = 24;
    const auto apart = [] (juce::uint8 p, juce::uint8 q) { return std::abs ((int) p - (int) q) > kClearly; };
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            count += apart (p.getRed(), q.getRed()) || apart (p.getGreen(), q.getGreen()) || apart (p.getBlue(), q.getBlue())
                         ? 1 : 0;
        }
    return count;
}

// Where the editor puts its update notice (474, 5, 112 x 14), and the header's empty middle.
constexpr int kNoticeX = 530, kNoticeY = 12;
constexpr int kEmptyHeaderX = 300, kEmptyHeaderY = 12;
} // namespace

// Runs before any test here clicks: the plug-in's windows have never had the keyboard.
TEST (HostedEditor, HoveringTheUpdateNoticeShowsItsTipInAWindowThatNeverHadTheKeyboard)
{
    using namespace quendle::testing;
    OpenHostedEditor host;
    ASSERT_NE (host.editor, nullptr);

    // The tip appears below and to the left of a pointer this far right: under the header, over the
    // top of the panels, where nothing else changes while the pointer rests on the notice.
    const auto band = juce::Rectangle<int> (0, 21, 620, 30) + host.at (0, 0);
    ASSERT_TRUE (moveMouseTo (host.at (300, 300)));
    pump (1500);
    const auto before = grabScreen (band);
    ASSERT_TRUE (before.isValid());

    ASSERT_TRUE (moveMouseTo (host.at (kNoticeX, kNoticeY)));
    pump (2500);
    const auto hovered = grabScreen (band);
    EXPECT_GT (differingPixels (before, hovered), 500) << "no tip below the notice";
    juce::PNGImageFormat png;
    juce::FileOutputStream out (juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                    .getSiblingFile ("hosted-notice-tip.png"));
    if (out.openedOk())
        png.writeImageToStream (hovered, out);

    ASSERT_TRUE (moveMouseTo (host.at (300, 300)));
    pump (1500);
    EXPECT_EQ (differingPixels (before, grabScreen (band)), 0) << "the tip stays after the pointer left";
}

// A DAW's space bar is its transport: it must keep working whatever the user clicked in the editor,
// and no key may reach a control.
TEST (HostedEditor, AfterAClickInTheEditorTheHostStillHearsItsKeysAndNoKeyChangesAParameter)
{
    using namespace quendle::testing;
    OpenHostedEditor host;
    ASSERT_NE (host.editor, nullptr);

    const struct
    {
        const char* what;
        juce::Point<int> at;
        int changes; // parameters the click itself changes
    } clicks[] = {
        { "the empty header", host.at (kEmptyHeaderX, kEmptyHeaderY), 0 },
        { "the VCA fader's cap at -6 dB", host.at (120, 214), 0 },
        { "the DRY mute", host.at (72, 37), 1 },
        { "a secondary click on the HQ switch", host.at (557, 116), 0 },
    };

    for (const auto& click : clicks)
    {
        SCOPED_TRACE (click.what);
        const auto before = host.parameterValues();
        ASSERT_TRUE (clickAt (click.at, juce::String (click.what).startsWith ("a secondary") ? 3 : 1));
        pump (200);
        const auto afterClick = host.parameterValues();
        int changed = 0;
        for (size_t i = 0; i < before.size(); ++i)
            changed += before[i] != afterClick[i] ? 1 : 0;
        EXPECT_EQ (changed, click.changes);

        host.window.heard.clear();
        for (const auto* key : { "space", "Return", "Tab", "Return", "space" })
            ASSERT_TRUE (pressKey (key));
        pump (300);
        EXPECT_EQ (host.window.heard.joinIntoString (","), "spacebar,return,tab,return,spacebar");
        EXPECT_EQ (host.parameterValues(), afterClick);
    }
}

// The notice's menu needs the keyboard while it is open, which clicks no longer leave with the
// plug-in: it must still open, stay open, close on a click outside without operating what lies
// beneath, and leave the keys to the host afterwards.
TEST (HostedEditor, TheUpdateMenuStaysOpenUntilAClickOutsideClosesItAndThenTheHostHearsItsKeys)
{
    using namespace quendle::testing;
    OpenHostedEditor host;
    ASSERT_NE (host.editor, nullptr);

    // The menu opens under the notice, over the top of the master panel.
    const auto menuArea = juce::Rectangle<int> (430, 22, 190, 60) + host.at (0, 0);
    const auto closed = grabScreen (menuArea);
    const auto values = host.parameterValues();

    ASSERT_TRUE (clickAt (host.at (kNoticeX, kNoticeY)));
    pump (1000);
    EXPECT_GT (differingPixels (closed, grabScreen (menuArea)), 1000) << "no menu a second after the click";

    ASSERT_TRUE (clickAt (host.at (72, 37))); // the DRY mute
    pump (500);
    EXPECT_EQ (differingPixels (closed, grabScreen (menuArea)), 0) << "the menu stayed open";
    EXPECT_EQ (host.parameterValues(), values);

    host.window.heard.clear();
    ASSERT_TRUE (pressKey ("space"));
    pump (300);
    EXPECT_EQ (host.window.heard.joinIntoString (","), "spacebar");
}
