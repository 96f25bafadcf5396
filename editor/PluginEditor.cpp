#include "editor/PluginEditor.h"

#include "editor/EditorTheme.h"
#include "editor/FlatCreamAlertLookAndFeel.h"
#include "editor/ValueLabelText.h"
#include "processor/PluginProcessor.h"
#include "widgets/Detail.h"
#include "widgets/FontOptions.h"
#include "widgets/PanelBackground.h"
#include "widgets/PathShadow.h"

#include <algorithm>
#include <cmath>

namespace
{
// Column accents: 0 is DRY, column k + 1 is branch k.
const juce::Colour kStripAccents[5] = { juce::Colour (0xff599a62), juce::Colour (0xff4d89c8),
                                        juce::Colour (0xffc2a86a), juce::Colour (0xffdf6b5f),
                                        juce::Colour (0xffb3b4b1) };
const juce::Colour kSoloYellow (0xffd9a30f);
const juce::Colour kMuteRed (0xffc0392b);

// Per-branch tables in branch order VCA, MU, FET, CHNL.
const char* const titles[4] = { "VCA", "MU", "FET", "CHNL" };
const char* const driveIds[4] = { "QNDL_VCA_DRIVE", "QNDL_MU_DRIVE", "QNDL_FET_DRIVE", "QNDL_CHNL_DRIVE" };
const char* const levelIds[4] = { "QNDL_VCA_LEVEL", "QNDL_MU_LEVEL", "QNDL_FET_LEVEL", "QNDL_CHNL_LEVEL" };
const char* const sigIds[4] = { "QNDL_VCA_EASE", "QNDL_MU_TC", "QNDL_FET_ALL", "QNDL_CHNL_FAST" };
const char* const sigLabels[4] = { "EASE", "AUTO", "ALL", "FAST" };
const char* const soloIds[4] = { "QNDL_SOLO_VCA", "QNDL_SOLO_MU", "QNDL_SOLO_FET", "QNDL_SOLO_CHNL" };
const char* const muteIds[4] = { "QNDL_MUTE_VCA", "QNDL_MUTE_MU", "QNDL_MUTE_FET", "QNDL_MUTE_CHNL" };

constexpr int kWidth = 620;
constexpr int kHeight = 390;
constexpr int kHeaderHeight = 24;
constexpr int kTitleRowHeight = 16;
constexpr int kMeterWidth = 9;
constexpr double kFaderMinDb = -60.0;
constexpr double kFaderMaxDb = 6.0;

// A compressor column's gain-reduction bars draw in its accent, darkened where the accent is too light
// to read against the cream well.
quilm::Theme makeColumnTheme (const quilm::Theme& editorTheme, int column)
{
    auto t = editorTheme;
    const auto accent = kStripAccents[column];
    t.accent = accent;
    if (column > 0)
        t.meterWarn = accent.getPerceivedBrightness() > 0.55f ? accent.darker (0.35f) : accent;
    return t;
}

void skip (juce::Rectangle<int>& r, int rows)
{
    r.removeFromTop (rows);
}

constexpr int kPanelShadowRadius = 6;
const juce::Point<int> kPanelShadowOffset { 0, 2 };

/** The framework's tooltip window shows a tip only once a window of the plug-in has had the keyboard,
    which a host's window never gives it and the controls never take: this one shows it on a hover. */
class HoverTooltipWindow : public juce::TooltipWindow
{
public:
    using juce::TooltipWindow::TooltipWindow;

    juce::String getTipFor (juce::Component& c) override
    {
        if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || c.isCurrentlyBlockedByAnotherModalComponent())
            return {};
        if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
            return client->getTooltip();
        return {};
    }
};

bool clipReachesAny (const juce::Graphics& g, const juce::RectangleList<int>& areas)
{
    for (const auto& r : areas)
        if (g.clipRegionIntersects (r))
            return true;
    return false;
}

/** The pixels a panel's opaque body covers wholly, a pixel clear of its anti-aliased edge: whatever is
    painted there before the body never shows. */
/** Rows 2 to lastRow counted in from the panel's top and from its bottom edge, each inset from both
    sides by insetFor (the row's vertical distance from the corners' centres, 8.5 rows in). */
template <typename InsetFor>
juce::RectangleList<int> cornerRows (juce::Rectangle<int> panel, int lastRow, InsetFor insetFor)
{
    juce::RectangleList<int> rows;
    for (int k = 2; k <= lastRow; ++k)
    {
        const auto inset = insetFor (8.5f - (float) k);
        const auto width = panel.getWidth() - 2 * inset;
        rows.add ({ panel.getX() + inset, panel.getY() + k, width, 1 });
        rows.add ({ panel.getX() + inset, panel.getBottom() - 1 - k, width, 1 });
    }
    return rows;
}

juce::RectangleList<int> panelBodyInterior (juce::Rectangle<int> panel)
{
    juce::RectangleList<int> inside (panel.reduced (2, 10));

    // The rounded corners (size 8, the outline 0.5 inside the panel): row by row, what lies inside.
    inside.add (cornerRows (panel, 9, [] (float dy) { return (int) std::ceil (9.5f - std::sqrt (64.0f - dy * dy)); }));
    return inside;
}

// A panel's opaque body hides its own drop shadow, which shows only in a ring around the panel's edge.
// A repaint that stays inside the bodies, as a meter's tick does, is spared the costly blur with no
// change to any pixel.
bool panelShadowShows (const juce::Graphics& g, juce::Rectangle<int> panel)
{
    juce::RectangleList<int> ring ((panel + kPanelShadowOffset).expanded (kPanelShadowRadius + 1));
    ring.subtract (panelBodyInterior (panel));
    return clipReachesAny (g, ring);
}

// The two outlines and the top highlight keep within 2 pixels of the panel's straight edges and outside
// a circle of radius 6.4 about each corner's centre (8.5 in from both edges), which leaves room for
// the inner outline's shift. A repaint inside that, as a meter's tick is, leaves them out: the
// renderer would otherwise trace each across the repaint's whole bounding box for no pixel.
bool panelEdgeShows (const juce::Graphics& g, juce::Rectangle<int> panel)
{
    juce::RectangleList<int> ring (panel.expanded (1));
    ring.subtract (panel.reduced (2, 9));

    // Corner rows: the pixels wholly inside the circle.
    ring.subtract (cornerRows (panel, 8, [] (float dy) {
        const auto reach = 6.4f * 6.4f - dy * dy;
        return reach > 0.0f ? juce::jmax (2, (int) std::ceil (8.5f - std::sqrt (reach))) : 9;
    }));
    return clipReachesAny (g, ring);
}
} // namespace

QuendleAudioProcessorEditor::QuendleAudioProcessorEditor (QuendleAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner), processorRef (owner)
{
    theme = makeEditorTheme();
    // The background covers every pixel in opaque colours, so nothing behind the editor need be painted.
    setOpaque (true);
    setLookAndFeel (&getFlatCreamAlertLookAndFeel());

    for (int column = 0; column < (int) columnThemes.size(); ++column)
        columnThemes[(size_t) column] = makeColumnTheme (theme, column);

    buildDryColumn();
    for (int branch = 0; branch < 4; ++branch)
        buildStrip (branch);
    buildMaster();
    addUpdateNotice();
    tooltipWindow = std::make_unique<HoverTooltipWindow> (this);

    setSize (kWidth, kHeight);
    timerCallback();
    startTimerHz (15);
}

// The tooltip window goes before the notice whose tip it may be showing; the notice and the menu it
// may have open go while the look-and-feel they draw with is still set.
QuendleAudioProcessorEditor::~QuendleAudioProcessorEditor()
{
    tooltipWindow.reset();
    updateIndicator.reset();
    setLookAndFeel (nullptr);
}

void QuendleAudioProcessorEditor::addUpdateNotice()
{
    updateIndicator = std::make_unique<kvl::updates::Indicator> (processorRef.getUpdateService());
    updateIndicator->setColour (juce::TextButton::textColourOffId, theme.textDim);
    updateIndicator->setName ("Quendle update notice");
    addAndMakeVisible (*updateIndicator);
}

void QuendleAudioProcessorEditor::buildDryColumn()
{
    auto& apvts = processorRef.apvts;
    const auto& dryTheme = columnThemes[0];

    // The range goes before the source: setting the source resets the readings to the range's bottom.
    dryMeter.setMode (0);
    dryMeter.setOrientation (0);
    dryMeter.setRange (-60.0f, 6.0f);
    dryMeter.setShowClipLed (true);
    dryMeter.setRaised (true);
    dryMeter.setSoftWell (true);
    dryMeter.setTheme (dryTheme);
    dryMeter.setSource (&processorRef.inLevelDb);
    addAndMakeVisible (dryMeter);

    // The attachment gives the fader the parameter's linear range; the taper set after it is the one
    // the fader keeps, while its value stays the parameter's dB.
    styleFader (dryFader, dryTheme);
    dryFaderAttachment = std::make_unique<SliderAttachment> (apvts, "QNDL_DRY_LEVEL", dryFader);
    dryFader.setNormalisableRange (quilm::Fader::consoleTaperRange (kFaderMinDb, kFaderMaxDb));
    addAndMakeVisible (dryFader);

    styleButton (dryMute, dryTheme);
    dryMute.setLedColour (kMuteRed);
    dryMuteAttachment = std::make_unique<ButtonAttachment> (apvts, "QNDL_MUTE_DRY", dryMute);
    addAndMakeVisible (dryMute);
}

void QuendleAudioProcessorEditor::buildStrip (int branch)
{
    auto& apvts = processorRef.apvts;
    auto& s = strips[(size_t) branch];
    const auto& t = columnThemes[(size_t) branch + 1];

    s.title = titles[branch];

    s.meter.setMode (1);
    s.meter.setOrientation (0);
    s.meter.setRange (0.0f, 20.0f);
    s.meter.setShowClipLed (false);
    s.meter.setRaised (true);
    s.meter.setSoftWell (true);
    s.meter.setTheme (t);
    s.meter.setSource (&processorRef.grDb[(size_t) branch]);
    addAndMakeVisible (s.meter);

    styleKnob (s.knob, t);
    s.driveAttachment = std::make_unique<SliderAttachment> (apvts, driveIds[branch], s.knob);
    addAndMakeVisible (s.knob);

    styleValueLabel (s.valueLabel, t);

    s.sigButton.setButtonText (sigLabels[branch]);
    styleButton (s.sigButton, t);
    s.sigAttachment = std::make_unique<ButtonAttachment> (apvts, sigIds[branch], s.sigButton);
    addAndMakeVisible (s.sigButton);

    styleButton (s.soloButton, t);
    s.soloButton.setLedColour (kSoloYellow);
    s.soloAttachment = std::make_unique<ButtonAttachment> (apvts, soloIds[branch], s.soloButton);
    addAndMakeVisible (s.soloButton);

    styleButton (s.muteButton, t);
    s.muteButton.setLedColour (kMuteRed);
    s.muteAttachment = std::make_unique<ButtonAttachment> (apvts, muteIds[branch], s.muteButton);
    addAndMakeVisible (s.muteButton);

    styleFader (s.fader, t);
    s.levelAttachment = std::make_unique<SliderAttachment> (apvts, levelIds[branch], s.fader);
    s.fader.setNormalisableRange (quilm::Fader::consoleTaperRange (kFaderMinDb, kFaderMaxDb));
    addAndMakeVisible (s.fader);
}

void QuendleAudioProcessorEditor::addMasterKnob (quilm::Knob& knob, std::unique_ptr<SliderAttachment>& attachment,
                                                 const char* parameterId, bool bipolar, juce::Label& label)
{
    styleKnob (knob, theme);
    knob.bipolar = bipolar;
    knob.repaint();
    attachment = std::make_unique<SliderAttachment> (processorRef.apvts, parameterId, knob);
    addAndMakeVisible (knob);
    styleValueLabel (label, theme);
}

void QuendleAudioProcessorEditor::buildMaster()
{
    auto& apvts = processorRef.apvts;

    // The trims' arcs start at 0 dB; the high-pass arc at the bottom of its range.
    addMasterKnob (inTrimKnob, inTrimAttachment, "QNDL_IN_TRIM", true, inTrimLabel);
    addMasterKnob (outTrimKnob, outTrimAttachment, "QNDL_OUT_TRIM", true, outTrimLabel);
    addMasterKnob (scHpfKnob, scHpfAttachment, "QNDL_SC_HPF", false, scHpfLabel);

    styleButton (inButton, theme);
    inAttachment = std::make_unique<ButtonAttachment> (apvts, "QNDL_IN", inButton);
    addAndMakeVisible (inButton);

    styleButton (hqButton, theme);
    hqAttachment = std::make_unique<ButtonAttachment> (apvts, "QNDL_HQ", hqButton);
    addAndMakeVisible (hqButton);

    ioMeter.setContinuous (true);
    ioMeter.setRaised (true);
    ioMeter.setSoftWell (true);
    ioMeter.setTheme (theme);
    ioMeter.setRange (-60.0f, 0.0f);
    ioMeter.setThresholds (-18.0f, -6.0f);
    ioMeter.setShowClipLed (true);
    ioMeter.setLedAreaFraction (0.22f);
    ioMeter.left.setSource (&processorRef.inLevelDb);
    ioMeter.right.setSource (&processorRef.outLevelDb);
    ioMeter.setCaptions ("IN", "OUT");
    addAndMakeVisible (ioMeter);
}

void QuendleAudioProcessorEditor::styleFader (quilm::Fader& fader, const quilm::Theme& columnTheme)
{
    // Every fader is drawn in the editor theme; only its cap shows the column.
    fader.theme = theme;
    fader.scaleMarks = { { 1.0f, "+6" }, { 0.75f, "0" }, { 0.54f, "-12" },
                         { 0.36f, "-24" }, { 0.2f, "-40" }, { 0.0f, {} } };
    fader.style = 3;
    fader.capColour = columnTheme.accent;
    fader.showCapValue = true;
    fader.repaint();
}

void QuendleAudioProcessorEditor::styleButton (quilm::BacklitButton& button, const quilm::Theme& buttonTheme)
{
    button.setTheme (buttonTheme);
    button.setFlat (true);
    button.setRaised (true);
}

void QuendleAudioProcessorEditor::styleKnob (quilm::Knob& knob, const quilm::Theme& knobTheme)
{
    knob.style = quilm::KnobStyle::Console;
    knob.theme = knobTheme;
    knob.showValueArc = true;
    knob.repaint();
}

void QuendleAudioProcessorEditor::styleValueLabel (juce::Label& label, const quilm::Theme& labelTheme)
{
    label.setJustificationType (juce::Justification::centred);
    label.setFont (quilm::FontOptions (9.0f));
    label.setColour (juce::Label::textColourId, labelTheme.textDim);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
}

void QuendleAudioProcessorEditor::resized()
{
    faceplate = {};

    if (updateIndicator != nullptr)
        updateIndicator->setBounds (getWidth() - 146, 5, 112, 14);

    auto area = getLocalBounds();
    area.removeFromTop (kHeaderHeight);
    area.removeFromBottom (8);
    area.removeFromLeft (8);
    area.removeFromRight (8);

    const int colW = (area.getWidth() - 224) / 5;

    {
        dryArea = area.removeFromLeft (colW);
        auto inner = dryArea.reduced (4, 5);
        dryTitleArea = inner.removeFromTop (kTitleRowHeight);
        auto titleRow = dryTitleArea;
        dryMute.setBounds (titleRow.removeFromRight (16).reduced (0, 1));
        skip (inner, 3);
        skip (inner, 38); // the knob row, empty in this column
        skip (inner, 2);
        dryCaptionArea = inner.removeFromTop (10);
        skip (inner, 3);
        skip (inner, 16); // the switch row, empty here
        skip (inner, 4);
        dryMeter.setBounds (inner.removeFromRight (kMeterWidth));
        inner.removeFromRight (3);
        dryFader.setBounds (inner);
    }

    for (auto& s : strips)
    {
        area.removeFromLeft (4);
        s.area = area.removeFromLeft (colW);
        auto inner = s.area.reduced (4, 5);
        s.titleArea = inner.removeFromTop (kTitleRowHeight);

        auto titleRow = s.titleArea;
        s.muteButton.setBounds (titleRow.removeFromRight (16).reduced (0, 1));
        titleRow.removeFromRight (2);
        s.soloButton.setBounds (titleRow.removeFromRight (16).reduced (0, 1));

        skip (inner, 3);
        const auto knobRow = inner.removeFromTop (38);
        skip (inner, 2);
        const auto labelRow = inner.removeFromTop (10);
        skip (inner, 3);
        const auto switchRow = inner.removeFromTop (16);
        skip (inner, 4);

        s.knob.setBounds (knobRow.withSizeKeepingCentre (34, 34));
        s.valueLabel.setBounds (labelRow);
        s.sigButton.setBounds (switchRow.withSizeKeepingCentre (56, 16));
        s.meter.setBounds (inner.removeFromRight (kMeterWidth));
        inner.removeFromRight (3);
        s.fader.setBounds (inner);
    }

    area.removeFromLeft (4);
    masterArea = area;
    auto inner = masterArea.reduced (8, 5);
    skip (inner, 14); // the "MASTER" caption
    skip (inner, 4);
    auto knobRow = inner.removeFromTop (34);
    masterCaptionArea = inner.removeFromTop (10);
    auto labelRow = inner.removeFromTop (10);
    skip (inner, 6);
    auto buttonRow = inner.removeFromTop (18);
    skip (inner, 6);
    ioMeter.setBounds (inner);

    const int third = knobRow.getWidth() / 3;
    inTrimKnob.setBounds (knobRow.removeFromLeft (third).withSizeKeepingCentre (30, 30));
    outTrimKnob.setBounds (knobRow.removeFromLeft (third).withSizeKeepingCentre (30, 30));
    scHpfKnob.setBounds (knobRow.withSizeKeepingCentre (30, 30));
    inTrimLabel.setBounds (labelRow.removeFromLeft (third));
    outTrimLabel.setBounds (labelRow.removeFromLeft (third));
    scHpfLabel.setBounds (labelRow);

    const int half = buttonRow.getWidth() / 2;
    inButton.setBounds (buttonRow.removeFromLeft (half).reduced (6, 0));
    hqButton.setBounds (buttonRow.reduced (6, 0));
}

juce::Rectangle<int> QuendleAudioProcessorEditor::captionArea (int column) const
{
    const auto& row = column == 0 ? dryTitleArea : strips[(size_t) column - 1].titleArea;
    const auto& firstButton = column == 0 ? static_cast<const juce::Component&> (dryMute)
                                          : strips[(size_t) column - 1].soloButton;
    const int left = row.getX() + 10;
    return { left, row.getY(), std::max (firstButton.getX() - left, 0), row.getHeight() };
}

bool QuendleAudioProcessorEditor::backgroundShows (const juce::Graphics& g) const
{
    juce::RectangleList<int> uncovered (getLocalBounds());
    uncovered.subtract (panelBodyInterior (dryArea));
    for (const auto& s : strips)
        uncovered.subtract (panelBodyInterior (s.area));
    uncovered.subtract (panelBodyInterior (masterArea));
    return clipReachesAny (g, uncovered);
}

// The panels' opaque bodies are painted over the background, so a repaint inside them (a meter's tick)
// needs the background only along the edge of its bounding box: there the renderer traces a body only
// up to the box and lets 1/256 of what lies beneath show through.
void QuendleAudioProcessorEditor::paintBackground (juce::Graphics& g) const
{
    const auto paintAll = [&] { quilm::PanelBackground::paintInto (g, getLocalBounds().toFloat(), theme, 7, {}); };
    if (backgroundShows (g))
    {
        paintAll();
        return;
    }

    const auto box = g.getClipBounds();
    juce::RectangleList<int> edge (box);
    edge.subtract (box.reduced (1));
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (edge);
    paintAll();
}

// What the editor draws itself never changes while its size stays, and its meters repaint over it 30
// times a second: a copy of one whole paint serves those repaints, pixel for pixel. The copy is one
// only on the software renderer, and only while no opaque child (a tooltip) cuts a hole in the clip,
// around which the renderer blends some edges differently.
void QuendleAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto onSoftwareRenderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext()) != nullptr;
    const auto holeInClip = std::any_of (getChildren().begin(), getChildren().end(), [] (const juce::Component* child)
                                         { return child->isVisible() && child->isOpaque(); });
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto* picture = onSoftwareRenderer && ! holeInClip ? faceplateAt (scale) : nullptr;
    if (picture != nullptr)
    {
        g.setOpacity (1.0f);
        // At a whole-number scale only the clip's bounding box is copied: the renderer would otherwise
        // clip the whole picture's area against a repaint's few rectangles, row by row.
        if (scale == std::floor (scale))
        {
            const auto area = (g.getClipBounds() * (int) scale).getIntersection (picture->getBounds());
            g.drawImageTransformed (picture->getClippedImage (area),
                                    juce::AffineTransform::translation (area.getPosition().toFloat()).scaled (1.0f / scale));
        }
        else
        {
            g.drawImageTransformed (*picture, juce::AffineTransform::scale (1.0f / scale));
        }
        return;
    }
    paintFaceplate (g);
}

const juce::Image* QuendleAudioProcessorEditor::faceplateAt (float scale)
{
    // The copy is a plain blit only where the picture's pixels map one to one onto the context's.
    const auto width = (float) getWidth() * scale, height = (float) getHeight() * scale;
    if (! (scale >= 1.0f) || scale > 4.0f || width != std::floor (width) || height != std::floor (height)
        || ! juce::AffineTransform::scale (1.0f / scale).scaled (scale).isOnlyTranslation() || getWidth() <= 0
        || getHeight() <= 0)
        return nullptr;

    if (faceplate.isNull() || faceplateScale != scale)
    {
        faceplate = juce::Image (juce::Image::ARGB, (int) width, (int) height, true, juce::SoftwareImageType());
        juce::Graphics g (faceplate);
        g.addTransform (juce::AffineTransform::scale (scale));
        paintFaceplate (g);
        faceplateScale = scale;
    }
    return &faceplate;
}

void QuendleAudioProcessorEditor::paintFaceplate (juce::Graphics& g) const
{
    paintBackground (g);

    const juce::Rectangle<float> nameBox (10.0f, 2.0f, 140.0f, 20.0f), subtitleBox (108.0f, 4.0f, 140.0f, 16.0f);
    if (quilm::detail::textMayShow (g, nameBox.getUnion (subtitleBox)))
    {
        g.setColour (theme.textStrong);
        g.setFont (quilm::FontOptions (15.0f, juce::Font::bold));
        g.drawText ("Quendle", nameBox.toNearestInt(), juce::Justification::centredLeft, true);

        g.setColour (theme.textDim);
        g.setFont (quilm::FontOptions (9.0f));
        g.drawText ("PARALLEL COMP", subtitleBox.toNearestInt(), juce::Justification::centredLeft, true);
    }

    const auto drawPanel = [&g, this] (juce::Rectangle<int> r, juce::Colour tint)
    {
        const auto rf = r.toFloat().reduced (0.5f);

        juce::Path panel;
        panel.addRoundedRectangle (rf, 8.0f);
        if (panelShadowShows (g, r))
            quilm::drawPathShadow (
                g, juce::DropShadow (juce::Colours::black.withAlpha (0.2f), kPanelShadowRadius, kPanelShadowOffset),
                panel);

        // Only a faint lean toward the column's accent, so the panels read as one family.
        juce::ColourGradient body (juce::Colour (0xfff0eee7).interpolatedWith (tint, 0.01f), rf.getX(), rf.getY(),
                                   juce::Colour (0xffe3dfd6).interpolatedWith (tint, 0.008f), rf.getX(),
                                   rf.getBottom(), false);
        body.addColour (0.5, juce::Colour (0xffeae7df).interpolatedWith (tint, 0.008f));
        g.setGradientFill (body);
        g.fillRoundedRectangle (rf, 8.0f);

        if (! panelEdgeShows (g, r))
            return;

        g.setColour (theme.face.withAlpha (0.82f));
        g.drawRoundedRectangle (rf.reduced (0.7f).translated (-0.15f, -0.25f), 7.6f, 0.8f);

        g.setColour (theme.faceShadow.withAlpha (0.43f));
        g.drawRoundedRectangle (rf, 8.0f, 0.75f);

        g.setColour (juce::Colours::white.withAlpha (0.34f));
        g.drawLine (rf.getX() + 8.0f, rf.getY() + 1.1f, rf.getRight() - 8.0f, rf.getY() + 1.1f, 0.8f);
    };

    const auto drawColumn = [&g, this, &drawPanel] (juce::Rectangle<int> column, juce::Rectangle<int> titleRow,
                                                    juce::Rectangle<int> captionBox, const juce::String& caption,
                                                    juce::Colour accent)
    {
        drawPanel (column, accent);
        if (! quilm::detail::textMayShow (g, titleRow.toFloat().getUnion (captionBox.toFloat())))
            return;

        const auto tx = (float) titleRow.getX(), ty = (float) titleRow.getY();
        const auto th = (float) titleRow.getHeight();
        const juce::Rectangle<float> dot (tx + 1.0f, ty + th * 0.5f - 3.0f, 6.0f, 6.0f);

        g.setColour (juce::Colours::black.withAlpha (0.14f));
        g.fillEllipse (dot.getX() - 0.2f, dot.getY() + 0.4f, 6.4f, 6.4f);

        g.setGradientFill (juce::ColourGradient (accent.brighter (0.36f), dot.getX(), dot.getY(), accent.darker (0.2f),
                                                 dot.getX() + 6.0f, dot.getY() + 6.0f, false));
        g.fillEllipse (dot);

        g.setColour (juce::Colours::white.withAlpha (0.38f));
        g.drawEllipse (dot.getX() + 0.5f, dot.getY() + 0.45f, 4.6f, 4.6f, 0.7f);

        g.setColour (juce::Colours::black.withAlpha (0.2f));
        g.drawEllipse (dot, 0.6f);

        // The framework lets a line run up to a pixel past its box before it curtails it: a caption
        // that long is narrowed to its box instead, so it keeps clear of the button beside it.
        juce::Font font = quilm::FontOptions (9.5f, juce::Font::bold);
        const auto textWidth = font.getStringWidthFloat (caption);
        if (captionBox.getWidth() > 0 && textWidth > (float) captionBox.getWidth())
            font.setHorizontalScale ((float) captionBox.getWidth() / textWidth);
        g.setColour (theme.textStrong);
        g.setFont (font);
        g.drawText (caption, captionBox.toFloat(), juce::Justification::centredLeft, true);
    };

    drawColumn (dryArea, dryTitleArea, captionArea (0), "DRY", kStripAccents[0]);

    if (dryCaptionArea.getWidth() > 0 && dryCaptionArea.getHeight() > 0
        && quilm::detail::textMayShow (g, dryCaptionArea.toFloat()))
    {
        g.setColour (theme.textDim);
        g.setFont (quilm::FontOptions (9.0f));
        g.drawText ("INPUT", dryCaptionArea.toFloat(), juce::Justification::centred, true);
    }

    for (size_t k = 0; k < strips.size(); ++k)
        drawColumn (strips[k].area, strips[k].titleArea, captionArea ((int) k + 1), strips[k].title,
                    kStripAccents[k + 1]);

    drawPanel (masterArea, theme.accent);

    const juce::Rectangle<int> masterTitleBox (masterArea.getX() + 10, masterArea.getY() + 4, masterArea.getWidth(), 16);
    if (quilm::detail::textMayShow (g, masterTitleBox.toFloat()))
    {
        g.setColour (theme.textStrong);
        g.setFont (quilm::FontOptions (10.0f, juce::Font::bold));
        g.drawText ("MASTER", masterTitleBox, juce::Justification::centredLeft, true);
    }

    if (masterCaptionArea.getWidth() > 0 && masterCaptionArea.getHeight() > 0
        && quilm::detail::textMayShow (g, masterCaptionArea.toFloat()))
    {
        g.setFont (quilm::FontOptions (8.0f));
        g.setColour (theme.textDim);
        const auto row = masterCaptionArea.toFloat();
        const float third = row.getWidth() / 3.0f;
        const char* const captions[3] = { "IN", "OUT", "SC HPF" };
        for (int i = 0; i < 3; ++i)
            g.drawText (captions[i], juce::Rectangle<float> (row.getX() + (float) i * third, row.getY(),
                                                             std::max (third, 0.0f), row.getHeight()),
                        juce::Justification::centred, true);
    }
}

void QuendleAudioProcessorEditor::timerCallback()
{
    using namespace quendle::editor;

    for (auto& s : strips)
        s.valueLabel.setText (driveLabelText (s.knob.getValue()), juce::dontSendNotification);

    inTrimLabel.setText (trimLabelText ((float) inTrimKnob.getValue()), juce::dontSendNotification);
    outTrimLabel.setText (trimLabelText ((float) outTrimKnob.getValue()), juce::dontSendNotification);
    scHpfLabel.setText (hpfLabelText (scHpfKnob.getValue()), juce::dontSendNotification);
}
