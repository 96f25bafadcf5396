/*
 * Tests the editor of QuendleAudioProcessor against a real processor, reaching its controls
 * through the QuendleEditorProbe accessors and the support helpers for mouse events, software
 * rendering and paint recording. Most tests do one of two things. Some push values into the
 * processor (parameters, the published level and gain-reduction atomics, or whole audio blocks)
 * and then call Probe::tickMeters or Probe::refreshLabels so the editor reads them. Others act on
 * a control with the mouse and read the parameter back. HostEar stands in for a host by recording
 * the processor's listener callbacks, and allBindings pairs each parameter ID with the control
 * that should move it. A few tests run the message loop or a second thread to cover timer-driven
 * and cross-thread updates.
 */
#include "editor/FlatCreamAlertLookAndFeel.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/EditorProbe.h"
#include "support/ImageAssertions.h"
#include "support/MouseEvents.h"
#include "support/ProcessorProbe.h"
#include "support/RecordingGraphicsContext.h"
#include "support/SoftwareRender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

using namespace quendle::testing;
using Probe = QuendleEditorProbe;
using Editor = QuendleAudioProcessorEditor;

namespace
{

// The processor member is declared before the editor, so it is constructed first and destroyed
// last, and the editor never outlives the processor it reads. Tests may reset the editor early to
// check what goes with it.
class EditorTest : public ::testing::Test
{
protected:
    QuendleAudioProcessor processor;
    // Built in the member initialiser, so every EditorTest starts with an open editor at its
    // default size and parameter values.
    std::unique_ptr<Editor> editor = std::make_unique<Editor> (processor);

    // The ID must name a parameter in the processor's state tree, because the looked-up pointer is
    // dereferenced straight away.
    juce::RangedAudioParameter& param (const char* id) { return *processor.apvts.getParameter (id); }
    // Reads the atomic value in the parameter's own units (for example dB). getValue on the
    // parameter gives the normalised 0..1 value instead.
    float rawValue (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }
};

/** What the host hears through the processor's listener interface. */
struct HostEar : juce::AudioProcessorListener
{
    // One (parameter index, normalised value) pair per change callback, in arrival order. Tests
    // compare the last entry with the parameter's final value.
    std::vector<std::pair<int, float>> changes;
    // Parameter indices of gesture begin and end callbacks. A mouse edit is expected to bracket
    // its changes with one of each.
    std::vector<int> begins, ends;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.push_back ({ index, value });
    }
    // Ignored, because only per-parameter traffic is of interest here.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        begins.push_back (index);
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends.push_back (index); }
};

// Centre in the component's own coordinates. Mouse helpers take local points, so this is where
// presses and drags start.
juce::Point<float> centreOf (const juce::Component& c)
{
    return c.getLocalBounds().toFloat().getCentre();
}
} // namespace

//==============================================================================
TEST_F (EditorTest, EveryChildHasTheBoundsOfTheLayoutTableAndNoTwoOverlap)
{
    // The layout table below assumes this fixed 620 by 390 window.
    ASSERT_EQ (editor->getWidth(), 620);
    ASSERT_EQ (editor->getHeight(), 390);

    // The table holds every named child and drawn-only area. DRY starts at x 8 with width 76, the
    // four strips start at 88 and step 80 with the same width (leaving 4 px gaps), and master
    // starts at 408. Strip 3 therefore spans 328..404, just short of master.
    std::map<juce::String, juce::Rectangle<int>> expected {
        { "dryArea", { 8, 24, 76, 358 } },          { "dryTitleArea", { 12, 29, 68, 16 } },
        { "dryCaptionArea", { 12, 88, 68, 10 } },   { "dryMute", { 64, 30, 16, 14 } },
        { "dryMeter", { 71, 121, 9, 256 } },        { "dryFader", { 12, 121, 56, 256 } },
        { "masterArea", { 408, 24, 204, 358 } },    { "masterCaptionArea", { 416, 81, 188, 10 } },
        { "inTrimKnob", { 432, 49, 30, 30 } },      { "outTrimKnob", { 494, 49, 30, 30 } },
        { "scHpfKnob", { 557, 49, 30, 30 } },       { "inTrimLabel", { 416, 91, 62, 10 } },
        { "outTrimLabel", { 478, 91, 62, 10 } },    { "scHpfLabel", { 540, 91, 64, 10 } },
        { "inButton", { 422, 107, 82, 18 } },       { "hqButton", { 516, 107, 82, 18 } },
        { "ioMeter", { 416, 131, 188, 246 } },      { "updateIndicator", { 474, 5, 112, 14 } },
    };
    for (int k = 0; k < 4; ++k)
    {
        // For example k = 2 gives x0 = 248, so that strip's knob covers x 269..303 and its meter x
        // 311..320.
        const int x0 = 88 + 80 * k;
        const auto s = "strips[" + juce::String (k) + "].";
        expected[s + "area"] = { x0, 24, 76, 358 };
        expected[s + "titleArea"] = { x0 + 4, 29, 68, 16 };
        expected[s + "muteButton"] = { x0 + 56, 30, 16, 14 };
        expected[s + "soloButton"] = { x0 + 38, 30, 16, 14 };
        expected[s + "knob"] = { x0 + 21, 50, 34, 34 };
        expected[s + "valueLabel"] = { x0 + 4, 88, 68, 10 };
        expected[s + "sigButton"] = { x0 + 10, 101, 56, 16 };
        expected[s + "meter"] = { x0 + 63, 121, 9, 256 };
        expected[s + "fader"] = { x0 + 4, 121, 56, 256 };
    }

    size_t checked = 0;
    // Keys of a map are unique, so the count check rejects any child the table does not name. Each
    // child must also sit directly on the editor and be visible.
    for (const auto& [name, child] : Probe::namedChildren (*editor))
    {
        ASSERT_EQ (expected.count (name), 1u) << name;
        EXPECT_EQ (child->getBounds(), expected[name]) << name;
        EXPECT_EQ (child->getParentComponent(), editor.get()) << name;
        EXPECT_TRUE (child->isVisible()) << name;
        ++checked;
    }
    // Named areas are rectangles the editor lays out without a component. They share the table
    // with the children, so both feed the same count.
    for (const auto& [name, area] : Probe::namedAreas (*editor))
    {
        ASSERT_EQ (expected.count (name), 1u) << name;
        EXPECT_EQ (area, expected[name]) << name;
        ++checked;
    }
    // With every visited name found in the table, this equality means no table entry went
    // unchecked, as long as no name is both a child and an area.
    EXPECT_EQ (checked, expected.size());
    // The one child beyond the controls: the tooltip window, hidden and without bounds until a tip shows.
    EXPECT_EQ ((size_t) editor->getNumChildComponents(), Probe::namedChildren (*editor).size() + 1);
    ASSERT_NE (Probe::tooltipWindow (*editor), nullptr);
    EXPECT_EQ (Probe::tooltipWindow (*editor)->getBounds(), juce::Rectangle<int>());

    // Pairwise check over all children, the tooltip window included, so any two controls sharing
    // even one pixel fail.
    const auto children = editor->getChildren();
    for (int i = 0; i < children.size(); ++i)
        for (int j = i + 1; j < children.size(); ++j)
            EXPECT_FALSE (children[i]->getBounds().intersects (children[j]->getBounds()))
                << children[i]->getBounds().toString() << " overlaps " << children[j]->getBounds().toString();
}

TEST_F (EditorTest, HostsTheUpdateNoticeLastInTheHeaderInTheCreamLook)
{
    auto* notice = Probe::updateNotice (*editor);
    ASSERT_NE (notice, nullptr);
    // Last of the controls; only the tooltip window, which stays on top, comes after it.
    const auto children = editor->getChildren();
    ASSERT_GE (children.size(), 2);
    // Second from last, because the tooltip window must stay the last child to draw above
    // everything.
    EXPECT_EQ (children[children.size() - 2], notice);
    EXPECT_EQ (children.getLast(), Probe::tooltipWindow (*editor));
    EXPECT_EQ (notice->getName(), "Quendle update notice");
    EXPECT_EQ (notice->findColour (juce::TextButton::textColourOffId), juce::Colour (0xff777267));
    EXPECT_EQ (&notice->getLookAndFeel(), &getFlatCreamAlertLookAndFeel());
    // The text is pinned both to the update service's configured version and to a literal, so a
    // change to either shows up here.
    EXPECT_EQ (notice->getButtonText(), processor.getUpdateService().config.version);
    EXPECT_EQ (notice->getButtonText(), "1.0.2");
}

TEST_F (EditorTest, EachCaptionBoxRunsFromPastItsLampToTheFirstButtonOfItsRowAndMeetsNoButton)
{
    // DRY: from x 22 to its mute at 64; compressor column k (x0 = 88 + 80 k): from x0 + 14 to its solo
    // button at x0 + 38.
    std::vector<juce::Rectangle<int>> expected { { 22, 29, 42, 16 } };
    // Column k's box runs from x0 + 14 to the solo button at x0 + 38, 24 px wide. For k = 1, x0 =
    // 168, so the box spans 182..206.
    for (int k = 0; k < 4; ++k)
        expected.push_back ({ 88 + 80 * k + 14, 29, 24, 16 });

    for (int column = 0; column < 5; ++column)
    {
        // Column 0 is DRY and columns 1..4 are the four strips, matching the first entry of
        // expected and the four pushed after it.
        const auto box = Probe::captionArea (*editor, column);
        EXPECT_EQ (box, expected[(size_t) column]) << "column " << column;
        for (const auto& [name, child] : Probe::namedChildren (*editor))
        {
            // Only buttons are tested against each box, so a caption may share its row with
            // non-button children but never touch a button.
            if (dynamic_cast<juce::Button*> (child) != nullptr)
            {
                EXPECT_FALSE (box.intersects (child->getBounds()))
                    << "column " << column << " " << box.toString() << " meets " << name << " "
                    << child->getBounds().toString();
            }
        }
    }
}

TEST_F (EditorTest, TheTooltipWindowIsAHiddenChildOnTopThatGoesWithTheEditor)
{
    // A SafePointer clears itself when its component is deleted, which lets the last check tell
    // whether the editor took the window with it.
    juce::Component::SafePointer<juce::TooltipWindow> tooltips (Probe::tooltipWindow (*editor));
    ASSERT_NE (tooltips.getComponent(), nullptr);
    EXPECT_EQ (tooltips->getParentComponent(), editor.get());
    EXPECT_TRUE (tooltips->isAlwaysOnTop());
    EXPECT_FALSE (tooltips->isVisible());
    EXPECT_FALSE (tooltips->isOnDesktop());

    // Hidden, it adds nothing to what the window shows.
    const auto with = renderComponent (*editor);
    // Renders with and without the hidden window and compares pixels, then puts the window back so
    // the fixture's editor is left as built.
    editor->removeChildComponent (tooltips);
    const auto without = renderComponent (*editor);
    editor->addChildComponent (tooltips);
    EXPECT_TRUE (samePixels (with, without));

    // Destroying the editor must delete the tooltip window too, so the SafePointer reads null
    // afterwards.
    editor.reset();
    EXPECT_EQ (tooltips.getComponent(), nullptr);
}

TEST_F (EditorTest, ColumnsTakeTheirAccentsAndTheGainReductionBarsADarkerShadeWhereTheAccentIsLight)
{
    const auto& t = Probe::theme (*editor);
    EXPECT_EQ (t.background, juce::Colour (0xffe5e2da));
    EXPECT_EQ (t.face, juce::Colour (0xfffffcf5));
    EXPECT_EQ (t.panelTexture, 0.014f);
    EXPECT_EQ (t.accent, kMasterAccent);
    EXPECT_EQ (t.meterWarn, juce::Colour (0xffc99a5b));
    EXPECT_EQ (t.knobBrightness, 1.05f);
    EXPECT_EQ (t.gloss, 0.72f);

    // Expected warn colour per column, index 0 being DRY and 1..4 the strips. The values are taken
    // as given.
    const juce::Colour meterWarn[5] = { juce::Colour (0xffc99a5b), juce::Colour (0xff4d89c8),
                                        juce::Colour (0xff8f7c4e), juce::Colour (0xffa54f46),
                                        juce::Colour (0xff848583) };
    for (int column = 0; column < 5; ++column)
    {
        const auto& c = Probe::columnTheme (*editor, column);
        EXPECT_EQ (c.accent, kStripAccents[column]) << column;
        EXPECT_EQ (c.meterWarn, meterWarn[column]) << column;
        EXPECT_EQ (c.background, t.background) << column;
    }

    // What the gain-reduction meters actually draw their lit segments in.
    processor.grDb[1].store (10.0f);
    processor.grDb[2].store (10.0f);
    Probe::tickMeters (*editor);
    for (int k : { 1, 2 })
    {
        auto& m = Probe::meter (*editor, k);
        // recordPaint captures the meter's drawing operations and inColour keeps those drawn in
        // the given colour. A non-empty result shows lit segments really use that shade.
        EXPECT_FALSE (inColour (recordPaint (m), meterWarn[k + 1]).empty()) << k;
    }
}

TEST_F (EditorTest, EveryWidgetCarriesItsColumnsLookAndTheFadersTheEditorThemeWithAColumnCap)
{
    const auto& t = Probe::theme (*editor);
    // Pairs of (proportion of travel, text) from top to bottom. The bottom mark at 0.0 carries no
    // text.
    const char* const fadersMarks[] = { "+6", "0", "-12", "-24", "-40", "" };
    const float markAt[] = { 1.0f, 0.75f, 0.54f, 0.36f, 0.2f, 0.0f };

    // Shared by the DRY fader and the four strip faders. Every fader takes the editor theme
    // (master accent) and differs only in its cap colour, which comes from the column.
    auto checkFader = [&] (quilm::Fader& f, juce::Colour cap, const juce::String& name)
    {
        EXPECT_EQ (f.style, 3) << name;
        EXPECT_TRUE (f.showCapValue) << name;
        EXPECT_EQ (f.capColour, cap) << name;
        EXPECT_EQ (f.theme.background, t.background) << name;
        EXPECT_EQ (f.theme.accent, kMasterAccent) << name;
        ASSERT_EQ (f.scaleMarks.size(), 6u) << name;
        for (size_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ (f.scaleMarks[i].first, markAt[i]) << name;
            EXPECT_EQ (f.scaleMarks[i].second, fadersMarks[i]) << name;
        }
        // The taper's ends and its 0 dB point.
        EXPECT_DOUBLE_EQ (f.getMinimum(), -60.0) << name;
        EXPECT_DOUBLE_EQ (f.getMaximum(), 6.0) << name;
        EXPECT_NEAR (f.valueToProportionOfLength (0.0), 0.75, 1e-6) << name;
        EXPECT_NEAR (f.valueToProportionOfLength (-20.0), 0.4, 1e-6) << name;
    };
    checkFader (Probe::dryFader (*editor), kStripAccents[0], "dry");
    for (int k = 0; k < 4; ++k)
        checkFader (Probe::fader (*editor, k), kStripAccents[k + 1], "branch " + juce::String (k));

    // Checks a flat, raised toggle button with the given text and lit colour.
    auto checkButton = [&] (quilm::BacklitButton& b, const juce::String& text, juce::Colour lit)
    {
        EXPECT_EQ (b.getButtonText(), text);
        EXPECT_TRUE (b.isFlat()) << text;
        EXPECT_TRUE (b.isRaised()) << text;
        EXPECT_TRUE (b.getClickingTogglesState()) << text;
        EXPECT_EQ (b.onColour(), lit) << text;
    };
    checkButton (Probe::dryMute (*editor), "M", kMuteRed);
    const char* const sigLabels[] = { "EASE", "AUTO", "ALL", "FAST" };
    const char* const titles[] = { "VCA", "MU", "FET", "CHNL" };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (Probe::title (*editor, k), titles[k]);
        checkButton (Probe::character (*editor, k), sigLabels[k], kStripAccents[k + 1]);
        checkButton (Probe::solo (*editor, k), "S", kSoloYellow);
        checkButton (Probe::mute (*editor, k), "M", kMuteRed);
        // A solo lights in the shared yellow, but its theme accent still comes from its strip's
        // column.
        EXPECT_EQ (Probe::solo (*editor, k).getTheme().accent, kStripAccents[k + 1]);

        auto& knob = Probe::drive (*editor, k);
        EXPECT_EQ (knob.style, quilm::KnobStyle::Console);
        EXPECT_TRUE (knob.showValueArc);
        EXPECT_FALSE (knob.bipolar);
        EXPECT_EQ (knob.theme.accent, kStripAccents[k + 1]);
    }
    checkButton (Probe::inButton (*editor), "IN", kMasterAccent);
    checkButton (Probe::hqButton (*editor), "HQ", kMasterAccent);

    EXPECT_TRUE (Probe::inTrim (*editor).bipolar);
    EXPECT_TRUE (Probe::outTrim (*editor).bipolar);
    EXPECT_FALSE (Probe::scHpf (*editor).bipolar);
    // The three master knobs share style and the master accent. Only scHpf is unipolar.
    for (auto* knob : { &Probe::inTrim (*editor), &Probe::outTrim (*editor), &Probe::scHpf (*editor) })
    {
        EXPECT_EQ (knob->style, quilm::KnobStyle::Console);
        EXPECT_EQ (knob->theme.accent, kMasterAccent);
    }

    // One master label and one strip label stand for both kinds of value label.
    for (auto* label : { &Probe::inTrimLabel (*editor), &Probe::driveLabel (*editor, 2) })
    {
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
        EXPECT_EQ (label->getFont().getHeight(), 9.0f);
        bool self = true, children = true;
        // Both flags start true, so any false read back must have come from the label itself.
        label->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self) << "clicks pass through";
        EXPECT_FALSE (children);
    }
    // Drive label 2 belongs to strip 2, which is column 3, so it takes that column's dim text
    // colour.
    EXPECT_EQ (Probe::driveLabel (*editor, 2).findColour (juce::Label::textColourId),
               Probe::columnTheme (*editor, 3).textDim);
}

TEST_F (EditorTest, TheCreamLookServesTheEditorAndEveryChildThatHasNoneOfItsOwn)
{
    auto& laf = getFlatCreamAlertLookAndFeel();
    EXPECT_EQ (&editor->getLookAndFeel(), &laf);
    for (auto* child : editor->getChildren())
        EXPECT_EQ (&child->getLookAndFeel(), &laf);

    // A second window of another instance shares the one look-and-feel.
    QuendleAudioProcessor other;
    Editor second (other);
    EXPECT_EQ (&second.getLookAndFeel(), &laf);
}

//==============================================================================
namespace
{
// Chooses how the tests move a control with the mouse and how they read its value back.
enum class Control
{
    fader,
    knob,
    button
};

// Ties a parameter ID to the editor control expected to own it. The accessor takes the editor as
// an argument so one table serves any editor instance.
struct Binding
{
    const char* id;
    Control kind;
    std::function<juce::Component& (Editor&)> control;
};

// Seven master and DRY bindings, plus five per strip for four strips, make the 27 the tests
// expect.
std::vector<Binding> allBindings()
{
    std::vector<Binding> b {
        { "QNDL_IN_TRIM", Control::knob, [] (Editor& e) -> juce::Component& { return Probe::inTrim (e); } },
        { "QNDL_OUT_TRIM", Control::knob, [] (Editor& e) -> juce::Component& { return Probe::outTrim (e); } },
        { "QNDL_SC_HPF", Control::knob, [] (Editor& e) -> juce::Component& { return Probe::scHpf (e); } },
        { "QNDL_IN", Control::button, [] (Editor& e) -> juce::Component& { return Probe::inButton (e); } },
        { "QNDL_HQ", Control::button, [] (Editor& e) -> juce::Component& { return Probe::hqButton (e); } },
        { "QNDL_DRY_LEVEL", Control::fader, [] (Editor& e) -> juce::Component& { return Probe::dryFader (e); } },
        { "QNDL_MUTE_DRY", Control::button, [] (Editor& e) -> juce::Component& { return Probe::dryMute (e); } },
    };
    const char* const levels[] = { "QNDL_VCA_LEVEL", "QNDL_MU_LEVEL", "QNDL_FET_LEVEL", "QNDL_CHNL_LEVEL" };
    const char* const drives[] = { "QNDL_VCA_DRIVE", "QNDL_MU_DRIVE", "QNDL_FET_DRIVE", "QNDL_CHNL_DRIVE" };
    // Each strip's character parameter has its own ID. These pair in order with the buttons
    // labelled EASE, AUTO, ALL and FAST.
    const char* const sigs[] = { "QNDL_VCA_EASE", "QNDL_MU_TC", "QNDL_FET_ALL", "QNDL_CHNL_FAST" };
    const char* const solos[] = { "QNDL_SOLO_VCA", "QNDL_SOLO_MU", "QNDL_SOLO_FET", "QNDL_SOLO_CHNL" };
    const char* const mutes[] = { "QNDL_MUTE_VCA", "QNDL_MUTE_MU", "QNDL_MUTE_FET", "QNDL_MUTE_CHNL" };
    for (int k = 0; k < 4; ++k)
    {
        b.push_back ({ levels[k], Control::fader, [k] (Editor& e) -> juce::Component& { return Probe::fader (e, k); } });
        b.push_back ({ drives[k], Control::knob, [k] (Editor& e) -> juce::Component& { return Probe::drive (e, k); } });
        b.push_back ({ sigs[k], Control::button,
                       [k] (Editor& e) -> juce::Component& { return Probe::character (e, k); } });
        b.push_back ({ solos[k], Control::button, [k] (Editor& e) -> juce::Component& { return Probe::solo (e, k); } });
        b.push_back ({ mutes[k], Control::button, [k] (Editor& e) -> juce::Component& { return Probe::mute (e, k); } });
    }
    return b;
}

// Buttons read as 1 or 0 from their toggle state, sliders as their value in plain units. A
// reference dynamic_cast throws std::bad_cast if the kind does not match the control's real type.
double controlValue (juce::Component& c, Control kind)
{
    if (kind == Control::button)
        return dynamic_cast<juce::Button&> (c).getToggleState() ? 1.0 : 0.0;
    return dynamic_cast<juce::Slider&> (c).getValue();
}
} // namespace

TEST_F (EditorTest, EachOfThe27ParametersHasExactlyOneControlThatMovesItAndFollowsTheHost)
{
    const auto bindings = allBindings();
    ASSERT_EQ (bindings.size(), 27u);
    ASSERT_EQ (processor.getParameters().size(), 27);

    // Set sizes of 27 catch a repeated ID and two bindings sharing one control.
    std::set<juce::String> ids;
    std::set<juce::Component*> controls;
    for (const auto& b : bindings)
    {
        ids.insert (b.id);
        controls.insert (&b.control (*editor));
    }
    EXPECT_EQ (ids.size(), 27u);
    EXPECT_EQ (controls.size(), 27u);

    HostEar ear;
    // HostEar receives every parameter callback from here until removeListener below.
    processor.addListener (&ear);

    for (const auto& b : bindings)
    {
        SCOPED_TRACE (b.id);
        auto& p = param (b.id);
        auto& control = b.control (*editor);
        const int index = p.getParameterIndex();
        const float before = p.getValue();
        // Clears the recordings so each binding is judged only on its own traffic.
        ear = {};

        // The user moves the control with the mouse.
        if (b.kind == Control::button)
            pressMouse (control, centreOf (control));
        else if (b.kind == Control::knob)
            dragMouse (control, centreOf (control), centreOf (control) - juce::Point<float> (0.0f, 40.0f));
        else
            dragMouse (control, { 28.0f, 128.0f }, { 28.0f, 60.0f });

        // Buttons get one press at their centre, knobs a 40 px drag upward from their centre, and
        // faders a drag from y 128 to y 60 at x 28 (the middle of a 56 px-wide fader). Each move
        // must change the parameter.
        EXPECT_NE (p.getValue(), before);
        // The control's plain value, converted to 0..1, must match the parameter's normalised
        // value, so control and parameter agree after the drag.
        EXPECT_NEAR (p.getValue(), p.convertTo0to1 ((float) controlValue (control, b.kind)), 1e-6);
        // The first begin and the last end must both name this parameter: a gesture opens before
        // the changes and closes after them.
        ASSERT_FALSE (ear.begins.empty());
        EXPECT_EQ (ear.begins.front(), index);
        ASSERT_FALSE (ear.ends.empty());
        EXPECT_EQ (ear.ends.back(), index);
        ASSERT_FALSE (ear.changes.empty());
        EXPECT_EQ (ear.changes.back().first, index);
        // The last change the host heard must carry the parameter's final normalised value.
        EXPECT_FLOAT_EQ (ear.changes.back().second, p.getValue());

        // The host moves the parameter; the control follows.
        const float hostValue = b.kind == Control::button ? (p.getValue() > 0.5f ? 0.0f : 1.0f) : 0.25f;
        p.setValueNotifyingHost (hostValue);
        // Compared in plain units with a 1e-4 tolerance.
        EXPECT_NEAR (controlValue (control, b.kind), p.convertFrom0to1 (hostValue), 1e-4);
    }

    // HostEar lives on this test's stack while the fixture's processor lives on, so the listener
    // is removed before it goes out of scope.
    processor.removeListener (&ear);
}

TEST_F (EditorTest, TheSecondaryButtonChangesNoControlAndTheHostHearsNoGesture)
{
    HostEar ear;
    processor.addListener (&ear);

    for (const auto& b : allBindings())
    {
        SCOPED_TRACE (b.id);
        auto& control = b.control (*editor);
        const auto before = param (b.id).getValue();
        const auto centre = centreOf (control);
        // A second press point 12 px above the bottom edge, for example y 244 on a 256 px fader.
        const auto low = juce::Point<float> (centre.x, (float) control.getHeight() - 12.0f);
        ear = {};

        // A click, a double-click, and drags up, down and across, as a left click would move it.
        click (control, centre, kRightButton);
        click (control, low, kRightButton);
        // The double-click from the comment above, released straight away.
        MouseGesture (control, centre, 2, kRightButton).release();
        dragMouse (control, centre, centre - juce::Point<float> (0.0f, 60.0f), 6, kRightButton);
        dragMouse (control, centre, centre + juce::Point<float> (40.0f, 60.0f), 6, kRightButton);

        // Exact equality: not even a tiny nudge of the value is allowed.
        EXPECT_EQ (param (b.id).getValue(), before);
        // No gesture may open and no change may reach the host for any right-button action.
        EXPECT_TRUE (ear.begins.empty());
        EXPECT_TRUE (ear.changes.empty());
    }

    processor.removeListener (&ear);
}

TEST_F (EditorTest, ADragReachesTheFaderValueOfItsTaperAndAnExactSliderValueReachesTheParameter)
{
    auto& fader = Probe::fader (*editor, 2);
    // Synchronous notification runs the slider's listeners before setValue returns, so the
    // parameter is already updated on the next line.
    fader.setValue (-20.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rawValue ("QNDL_FET_LEVEL"), -20.0f);
    // -20 dB sits at 0.4 of the fader's travel.
    EXPECT_NEAR (fader.valueToProportionOfLength (fader.getValue()), 0.4, 1e-6);

    // The host's normalised value keeps the parameter's linear -60..+6 range.
    EXPECT_NEAR (param ("QNDL_FET_LEVEL").getValue(), 40.0 / 66.0, 1e-6);

    // A drag to the top of the travel sets the top of the range.
    dragMouse (fader, { 28.0f, 200.0f }, { 28.0f, -50.0f });
    // A drag that ends above the top (y -50) clamps at +6 dB. The next drag ends below the 256 px
    // track (y 400) and clamps at -60 dB.
    EXPECT_FLOAT_EQ (rawValue ("QNDL_FET_LEVEL"), 6.0f);
    dragMouse (fader, { 28.0f, 100.0f }, { 28.0f, 400.0f });
    EXPECT_FLOAT_EQ (rawValue ("QNDL_FET_LEVEL"), -60.0f);
}

TEST_F (EditorTest, ControlsStartAtTheParameterDefaults)
{
    EXPECT_NEAR (Probe::dryFader (*editor).valueToProportionOfLength (Probe::dryFader (*editor).getValue()), 0.75,
                 1e-6);
    // Each strip starts at -6 dB, which sits at 0.645 on the taper. Each drive starts at 5, and
    // all character, solo and mute buttons start off.
    for (int k = 0; k < 4; ++k)
    {
        auto& f = Probe::fader (*editor, k);
        EXPECT_DOUBLE_EQ (f.getValue(), -6.0);
        EXPECT_NEAR (f.valueToProportionOfLength (f.getValue()), 0.645, 1e-6);
        EXPECT_DOUBLE_EQ (Probe::drive (*editor, k).getValue(), 5.0);
        EXPECT_FALSE (Probe::character (*editor, k).getToggleState());
        EXPECT_FALSE (Probe::solo (*editor, k).getToggleState());
        EXPECT_FALSE (Probe::mute (*editor, k).getToggleState());
    }
    // Trims default to 0 and -4 dB and the sidechain filter to 80 Hz, checked to 1e-4 because it
    // passes through a normalised float.
    EXPECT_DOUBLE_EQ (Probe::inTrim (*editor).getValue(), 0.0);
    EXPECT_DOUBLE_EQ (Probe::outTrim (*editor).getValue(), -4.0);
    EXPECT_NEAR (Probe::scHpf (*editor).getValue(), 80.0, 1e-4);
    // IN starts engaged and HQ starts off.
    EXPECT_TRUE (Probe::inButton (*editor).getToggleState());
    EXPECT_FALSE (Probe::hqButton (*editor).getToggleState());
    EXPECT_FALSE (Probe::dryMute (*editor).getToggleState());
}

TEST_F (EditorTest, AHostChangeFromAnotherThreadReachesTheControlOnceMessagesRun)
{
    // The change comes from a thread other than the message thread. Joining it first means the
    // only step left is delivering the update on the message loop.
    std::thread host ([this] { param ("QNDL_VCA_DRIVE").setValueNotifyingHost (0.9f); });
    host.join();
    // Runs the message loop for 50 ms so the queued update can reach the knob. A normalised 0.9 is
    // expected to read 9.0 on the drive knob.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_NEAR (Probe::drive (*editor, 0).getValue(), 9.0, 1e-4);
}

//==============================================================================
TEST_F (EditorTest, MetersShowThePublishedValuesTheyWereHanded)
{
    // inLevelDb feeds both the DRY meter and the stereo meter's left bar, and outLevelDb its right
    // bar. Strips 0..3 get 2, 5, 8 and 11 dB of reduction.
    processor.inLevelDb.store (-12.0f);
    processor.outLevelDb.store (-3.0f);
    for (int k = 0; k < 4; ++k)
        processor.grDb[(size_t) k].store (2.0f + 3.0f * (float) k);
    // Meters read the published values only when ticked, so nothing above shows until this call.
    Probe::tickMeters (*editor);

    EXPECT_FLOAT_EQ (Probe::dryMeter (*editor).getDisplayedDb(), -12.0f);
    EXPECT_FLOAT_EQ (Probe::ioMeter (*editor).left.getDisplayedDb(), -12.0f);
    EXPECT_FLOAT_EQ (Probe::ioMeter (*editor).right.getDisplayedDb(), -3.0f);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ (Probe::meter (*editor, k).getDisplayedDb(), 2.0f + 3.0f * (float) k) << k;
        EXPECT_TRUE (Probe::meter (*editor, k).isGainReduction());
        EXPECT_FALSE (Probe::meter (*editor, k).getShowClipLed());
    }
    EXPECT_FALSE (Probe::dryMeter (*editor).isGainReduction());
    EXPECT_TRUE (Probe::dryMeter (*editor).getShowClipLed());
    // The stereo meter's LED area takes 0.22 of the left bar's space.
    EXPECT_FLOAT_EQ (Probe::ioMeter (*editor).left.getLedAreaFraction(), 0.22f);
    for (auto* m : Probe::meters (*editor))
        EXPECT_FALSE (m->isClipped());

    // Above the stereo meter's 0 dB top, under the DRY meter's +6: both keep the reading as it is.
    processor.inLevelDb.store (4.0f);
    Probe::tickMeters (*editor);
    EXPECT_FLOAT_EQ (Probe::dryMeter (*editor).getDisplayedDb(), 4.0f);
    EXPECT_FLOAT_EQ (Probe::ioMeter (*editor).left.getDisplayedDb(), 4.0f);
}

TEST_F (EditorTest, ClipLampsLatchOnTheirOwnSideAndAClickClearsEachOne)
{
    auto& dry = Probe::dryMeter (*editor);
    auto& left = Probe::ioMeter (*editor).left;
    auto& right = Probe::ioMeter (*editor).right;

    // 1.5 dB on the input crosses 0 and latches the DRY and left lamps, while -1 dB on the output
    // does not. Thirty dB of reduction, beyond the 0..20 scale, must never latch a gain-reduction
    // meter.
    processor.inLevelDb.store (1.5f);
    processor.outLevelDb.store (-1.0f);
    for (auto& gr : processor.grDb)
        gr.store (30.0f);
    Probe::tickMeters (*editor);
    EXPECT_TRUE (dry.isClipped());
    EXPECT_TRUE (left.isClipped());
    EXPECT_FALSE (right.isClipped());
    for (int k = 0; k < 4; ++k)
        EXPECT_FALSE (Probe::meter (*editor, k).isClipped()) << "gain-reduction meters never latch";

    // Going over on the output now latches the right lamp as well.
    processor.outLevelDb.store (0.5f);
    Probe::tickMeters (*editor);
    EXPECT_TRUE (right.isClipped());

    // The lamps stay lit after the level drops.
    processor.inLevelDb.store (-30.0f);
    processor.outLevelDb.store (-30.0f);
    // Sixty ticks at 30 Hz make about two seconds of meter time at a low level, and the lamps must
    // still be lit.
    for (int i = 0; i < 60; ++i)
        Probe::tickMeters (*editor);
    EXPECT_TRUE (dry.isClipped());
    EXPECT_TRUE (left.isClipped());
    EXPECT_TRUE (right.isClipped());

    // Each press clears only the lamp of the meter pressed, so the lamps are latched
    // independently.
    pressMouse (dry, centreOf (dry));
    EXPECT_FALSE (dry.isClipped());
    EXPECT_TRUE (left.isClipped());

    pressMouse (left, centreOf (left));
    EXPECT_FALSE (left.isClipped());
    EXPECT_TRUE (right.isClipped());

    pressMouse (right, centreOf (right));
    EXPECT_FALSE (right.isClipped());
}

// Audio time and the meters' 30 Hz ticks interleaved as they are while a host plays: 512-sample
// blocks at 48 kHz, a tick every 1600 samples, each trial at another phase of the ticks against the
// blocks and with the over at another place in its block.
TEST_F (EditorTest, OneOverInOneBlockLatchesTheDryAndInputLampsWhereverTheMetersTicksFall)
{
    // 1600 samples is one 30 Hz tick at 48 kHz. A trial of 48 blocks is 24576 samples, about half
    // a second.
    constexpr int kBlock = 512, kSamplesPerTick = 1600, kBlocksPerTrial = 48, kTrials = 15;
    // The processor must be prepared at the rate and block size the loop simulates before runBlock
    // is used.
    processor.prepareToPlay (48000.0, kBlock);
    auto& dry = Probe::dryMeter (*editor);
    auto& input = Probe::ioMeter (*editor).left;

    juce::AudioBuffer<float> quiet (2, kBlock);
    for (int trial = 0; trial < kTrials; ++trial)
    {
        SCOPED_TRACE ("trial " + std::to_string (trial));
        // Both lamps are cleared at the start of each trial, and the ASSERT makes sure the final
        // checks concern only this trial's over.
        pressMouse (dry, centreOf (dry));
        pressMouse (input, centreOf (input));
        ASSERT_FALSE (dry.isClipped());
        ASSERT_FALSE (input.isClipped());

        // Phases spread over one tick period: trial 0 gives 0, trial 1 gives 106 (1600 / 15
        // truncated), and trial 14 gives 1493.
        const int tickPhase = trial * kSamplesPerTick / kTrials;
        int nextTick = tickPhase;
        // Ticks run while nextTick < (k + 2) × 512. For trial 0, block 0 runs the tick at 0 (below
        // 1024), block 1 runs none, and block 2 runs the tick at 1600 (below 2048).
        for (int k = 0; k < kBlocksPerTrial; ++k)
        {
            // Every block is refilled with a low sine of amplitude 0.05 (about -26 dBFS), so the
            // over written into the shared buffer at block 20 does not linger into later blocks.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < kBlock; ++i)
                    quiet.setSample (ch, i, 0.05f * std::sin (0.03f * (float) (k * kBlock + i)));
            // Only block 20 carries the over, placed at sample (trial × 97) mod 512. For example
            // trial 6 puts it at 582 mod 512 = 70.
            if (k == 20)
                quiet.setSample (0, (trial * 97) % kBlock, 2.0f); // +6 dBFS
            runBlock (processor, quiet);

            // The ticks that fall before the next block has been published read this one.
            for (const int blockEnd = (k + 1) * kBlock; nextTick < blockEnd + kBlock; nextTick += kSamplesPerTick)
                Probe::tickMeters (*editor);
        }

        // Whichever tick reads block 20's published level, both lamps must be latched by the end
        // of the trial.
        EXPECT_TRUE (dry.isClipped());
        EXPECT_TRUE (input.isClipped());
    }
}

TEST (EditorBeforePrepare, MetersSitAtTheBottomOfTheirRangesBeforeAndAfterTheirFirstTick)
{
    // No prepareToPlay, so the meters see only the values the processor starts with.
    QuendleAudioProcessor neverPrepared;
    Editor editor (neverPrepared);

    // Low and high dB for each entry of Probe::meters in order: DRY -60..+6, four gain-reduction
    // meters 0..20, and the stereo meter's two bars -60..0.
    const std::pair<float, float> ranges[] = { { -60.0f, 6.0f }, { 0.0f, 20.0f }, { 0.0f, 20.0f }, { 0.0f, 20.0f },
                                               { 0.0f, 20.0f },  { -60.0f, 0.0f }, { -60.0f, 0.0f } };
    const auto meters = Probe::meters (editor);
    // Two passes: once before any tick and once after the first tick.
    for (int tick = 0; tick < 2; ++tick)
    {
        for (size_t i = 0; i < meters.size(); ++i)
        {
            const auto [low, high] = ranges[i];
            // A fraction of exactly 0 puts both the reading and the peak hold at the bottom of the
            // scale.
            EXPECT_EQ (quilm::BarMeter::fractionOf (meters[i]->getDisplayedDb(), low, high), 0.0f) << i;
            EXPECT_EQ (quilm::BarMeter::fractionOf (meters[i]->getPeakHoldDb(), low, high), 0.0f) << i;
            EXPECT_FALSE (meters[i]->isClipped()) << i;
        }
        Probe::tickMeters (editor);
    }

    // The labels have their text from the start.
    EXPECT_EQ (Probe::driveLabel (editor, 0).getText(), "DRIVE 5.0");
}

TEST_F (EditorTest, MeterValuesThatAreNotNumbersOrFarOutOfRangeDrawInsideTheirScales)
{
    // NaN, both infinities, magnitudes far beyond any scale, and 12 dB, which exceeds the top of
    // every meter.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f, 12.0f };
    for (const float v : bad)
    {
        SCOPED_TRACE (v);
        processor.inLevelDb.store (v);
        processor.outLevelDb.store (v);
        for (auto& gr : processor.grDb)
            gr.store (v);
        Probe::tickMeters (*editor);

        for (auto* m : Probe::meters (*editor))
        {
            // Whatever value arrives, what a meter shows and holds stays a finite number.
            EXPECT_TRUE (std::isfinite (m->getDisplayedDb()));
            EXPECT_TRUE (std::isfinite (m->getPeakHoldDb()));
            // Every drawing operation must have finite device bounds inside the meter's own
            // bounds, with 3 px allowed on each side.
            for (const auto& op : drawingsOf (recordPaint (*m)))
            {
                const auto b = op.deviceBounds();
                ASSERT_TRUE (std::isfinite (b.getX()) && std::isfinite (b.getY()) && std::isfinite (b.getWidth())
                             && std::isfinite (b.getHeight()))
                    << describe (op);
                EXPECT_TRUE (m->getLocalBounds().toFloat().expanded (3.0f).contains (b)) << describe (op);
            }
        }
    }

    // Whole editor too, as the host would paint it.
    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_EQ (snapshot.getWidth(), 620);
}

//==============================================================================
TEST_F (EditorTest, ValueLabelsReadTheKnobsAtTheDefaultsAndAfterTheHostMovesThem)
{
    // Trims show a sign and one decimal, the filter shows whole hertz, and drives show DRIVE
    // followed by one decimal.
    EXPECT_EQ (Probe::inTrimLabel (*editor).getText(), "+0.0");
    EXPECT_EQ (Probe::outTrimLabel (*editor).getText(), "-4.0");
    EXPECT_EQ (Probe::scHpfLabel (*editor).getText(), "80 Hz");
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (Probe::driveLabel (*editor, k).getText(), "DRIVE 5.0") << k;

    struct Case
    {
        const char* id;
        float raw;
        std::function<juce::Label& (Editor&)> label;
        const char* text;
    };
    // -0.04 rounds to -0.0 and keeps its minus sign. 123 Hz shows as a whole number with no
    // decimals.
    const Case cases[] = {
        { "QNDL_IN_TRIM", -12.0f, Probe::inTrimLabel, "-12.0" },
        { "QNDL_IN_TRIM", 12.0f, Probe::inTrimLabel, "+12.0" },
        { "QNDL_IN_TRIM", -0.04f, Probe::inTrimLabel, "-0.0" },
        { "QNDL_IN_TRIM", -3.5f, Probe::inTrimLabel, "-3.5" },
        { "QNDL_OUT_TRIM", -24.0f, Probe::outTrimLabel, "-24.0" },
        { "QNDL_OUT_TRIM", 12.0f, Probe::outTrimLabel, "+12.0" },
        { "QNDL_SC_HPF", 20.0f, Probe::scHpfLabel, "20 Hz" },
        { "QNDL_SC_HPF", 250.0f, Probe::scHpfLabel, "250 Hz" },
        { "QNDL_SC_HPF", 123.0f, Probe::scHpfLabel, "123 Hz" },
        { "QNDL_VCA_DRIVE", 10.0f, [] (Editor& e) -> juce::Label& { return Probe::driveLabel (e, 0); }, "DRIVE 10.0" },
        { "QNDL_CHNL_DRIVE", 0.0f, [] (Editor& e) -> juce::Label& { return Probe::driveLabel (e, 3); }, "DRIVE 0.0" },
        { "QNDL_FET_DRIVE", 2.5f, [] (Editor& e) -> juce::Label& { return Probe::driveLabel (e, 2); }, "DRIVE 2.5" },
    };
    for (const auto& c : cases)
    {
        // refreshLabels makes the labels read the new value straight away instead of waiting for
        // their timer.
        setParam (processor, c.id, c.raw);
        Probe::refreshLabels (*editor);
        EXPECT_EQ (c.label (*editor).getText(), c.text) << c.id << " " << c.raw;
    }

    // Halves round to even. A host's float round trip moves 80.5 off the half, so set the knob itself.
    auto& hpf = Probe::scHpf (*editor);
    // Halves round to even: 81.5 gives 82 and 80.5 gives 80. Setting the knob directly without
    // notification keeps 80.5 exact, since it would not survive a round trip through a normalised
    // float.
    for (const auto& [hz, text] : { std::pair<double, const char*> { 81.5, "82 Hz" }, { 80.5, "80 Hz" } })
    {
        hpf.setValue (hz, juce::dontSendNotification);
        Probe::refreshLabels (*editor);
        EXPECT_EQ (Probe::scHpfLabel (*editor).getText(), text) << hz;
    }
}

TEST_F (EditorTest, LabelsFollowOnTheirOwnTimer)
{
    // Right after the change the label still shows the old text, so only the editor's own timer
    // can update it.
    setParam (processor, "QNDL_MU_DRIVE", 7.0f);
    EXPECT_EQ (Probe::driveLabel (*editor, 1).getText(), "DRIVE 5.0");
    // Polls for up to two seconds in 10 ms runs of the message loop, stopping as soon as the text
    // matches.
    const auto end = juce::Time::getMillisecondCounter() + 2000;
    while (Probe::driveLabel (*editor, 1).getText() != "DRIVE 7.0" && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (Probe::driveLabel (*editor, 1).getText(), "DRIVE 7.0");
}

//==============================================================================
TEST (EditorWithAudioRunning, OpeningAndClosingWhileBlocksRunOnAnotherThreadIsSafeAndTheMetersFollow)
{
    // A separate processor, not the fixture's, so each round's editor is built and destroyed while
    // blocks are running.
    QuendleAudioProcessor processor;
    // Two inputs and two outputs at 48 kHz with 256-sample blocks, set before prepareToPlay.
    processor.setPlayConfigDetails (2, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    // Fills each block with uniform noise in -0.5..0.5, seeded with 7 so runs repeat, and
    // processes blocks until running turns false.
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, 256);
                           juce::MidiBuffer midi;
                           juce::Random random (7);
                           while (running.load())
                           {
                               for (int ch = 0; ch < 2; ++ch)
                                   for (int i = 0; i < 256; ++i)
                                       buffer.setSample (ch, i, random.nextFloat() - 0.5f);
                               processor.processBlock (buffer, midi);
                           }
                       });

    float lastDryReading = -100.0f;
    // Twenty rounds of open, three ticks with label refreshes and short message-loop runs, a full
    // snapshot, then close.
    for (int round = 0; round < 20; ++round)
    {
        auto editor = std::make_unique<Editor> (processor);
        for (int tick = 0; tick < 3; ++tick)
        {
            Probe::tickMeters (*editor);
            Probe::refreshLabels (*editor);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }
        // A snapshot of the whole editor paints every child while the audio thread keeps
        // publishing.
        const auto snapshot = editor->createComponentSnapshot ({ 0, 0, 620, 390 });
        EXPECT_EQ (snapshot.getHeight(), 390);
        // Kept so the reading can be checked after the audio thread has stopped.
        lastDryReading = Probe::dryMeter (*editor).getDisplayedDb();
        editor.reset();
    }

    // The audio thread holds the processor by reference, so it is stopped and joined before the
    // processor is destroyed at the end of the scope.
    running.store (false);
    audio.join();

    // Noise of +-0.5 peaks near -6 dBFS: the meters saw the audio thread's values.
    EXPECT_GT (lastDryReading, -20.0f);
    EXPECT_LT (lastDryReading, 0.0f);
}
