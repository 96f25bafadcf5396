#pragma once

#include "editor/KeyboardHandBack.h"
#include "updates/Indicator.h"
#include "widgets/BacklitButton.h"
#include "widgets/BarMeter.h"
#include "widgets/Fader.h"
#include "widgets/Knob.h"
#include "widgets/StereoBarMeter.h"
#include "widgets/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class QuendleAudioProcessor;

/** The plug-in window: a fixed 620 x 390 panel with the DRY column, the four compressor columns and the
    master section. Every control is bound to its parameter through an attachment, every meter polls one
    of the processor's published values. */
class QuendleAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit QuendleAudioProcessorEditor (QuendleAudioProcessor& owner);
    ~QuendleAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    /** Background, panels, lamps and captions: everything the editor draws itself. */
    void paintFaceplate (juce::Graphics& g) const;
    /** The faceplate painted whole at a pixel scale, kept while the size stays; null at a scale where
        a copy of its pixels would not land one to one on the context's. */
    const juce::Image* faceplateAt (float scale);

    /** Whether the clip reaches past the panels' opaque bodies to where the background shows. */
    bool backgroundShows (const juce::Graphics& g) const;
    void paintBackground (juce::Graphics& g) const;

    /** The box a column's caption is drawn in: past the lamp, up to the first button of the title row.
        Column 0 is DRY, column k + 1 is branch k. */
    juce::Rectangle<int> captionArea (int column) const;

    /** One compressor column. Attachments come after the widgets they bind, so they go first. */
    struct CompStrip
    {
        juce::String title;
        quilm::BarMeter meter;
        quilm::Knob knob;
        juce::Label valueLabel;
        quilm::BacklitButton sigButton { juce::String() };
        quilm::BacklitButton soloButton { "S" };
        quilm::BacklitButton muteButton { "M" };
        quilm::Fader fader;
        std::unique_ptr<SliderAttachment> driveAttachment;
        std::unique_ptr<SliderAttachment> levelAttachment;
        std::unique_ptr<ButtonAttachment> sigAttachment;
        std::unique_ptr<ButtonAttachment> soloAttachment;
        std::unique_ptr<ButtonAttachment> muteAttachment;
        juce::Rectangle<int> area;
        juce::Rectangle<int> titleArea;
    };

    /** Writes the seven knob values into their labels. */
    void timerCallback() override;

    void styleFader (quilm::Fader& fader, const quilm::Theme& columnTheme);
    void styleButton (quilm::BacklitButton& button, const quilm::Theme& buttonTheme);
    void styleKnob (quilm::Knob& knob, const quilm::Theme& knobTheme);
    void styleValueLabel (juce::Label& label, const quilm::Theme& labelTheme);

    void buildDryColumn();
    void buildStrip (int branch);
    void buildMaster();
    void addUpdateNotice();
    void addMasterKnob (quilm::Knob& knob, std::unique_ptr<SliderAttachment>& attachment, const char* parameterId,
                        bool bipolar, juce::Label& label);

    QuendleAudioProcessor& processorRef;
    quilm::Theme theme = quilm::Theme::flatCream();
    std::array<quilm::Theme, 5> columnThemes;

    quilm::BarMeter dryMeter;
    quilm::Fader dryFader;
    quilm::BacklitButton dryMute { "M" };
    std::unique_ptr<SliderAttachment> dryFaderAttachment;
    std::unique_ptr<ButtonAttachment> dryMuteAttachment;
    juce::Rectangle<int> dryArea, dryTitleArea, dryCaptionArea;

    std::array<CompStrip, 4> strips;

    quilm::Knob inTrimKnob, outTrimKnob, scHpfKnob;
    juce::Label inTrimLabel, outTrimLabel, scHpfLabel;
    quilm::BacklitButton inButton { "IN" };
    quilm::BacklitButton hqButton { "HQ" };
    quilm::StereoBarMeter ioMeter;
    juce::Rectangle<int> masterArea, masterCaptionArea;

    std::unique_ptr<SliderAttachment> inTrimAttachment, outTrimAttachment, scHpfAttachment;
    std::unique_ptr<ButtonAttachment> inAttachment, hqAttachment;

    std::unique_ptr<kvl::updates::Indicator> updateIndicator;

    juce::Image faceplate;
    float faceplateScale = 0.0f;

    // Shows the notice's tooltips, which the framework draws only through such a window, on a hover
    // alone. A child of the editor, so it stays inside the host's window and hidden until a tip is due.
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    quendle::editor::KeyboardHandBack keyboardHandBack { *this };

    friend struct QuendleEditorProbe; // tests reach the widgets and step the label timer

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuendleAudioProcessorEditor)
};
