#pragma once

#include "editor/PluginEditor.h"

#include <utility>
#include <vector>

namespace quendle::testing
{
/** The window's colours as a user sees them: column accents (DRY, VCA, MU, FET, CHNL), switch lamps
    and the master accent. */
inline const juce::Colour kStripAccents[5] = { juce::Colour (0xff599a62), juce::Colour (0xff4d89c8),
                                               juce::Colour (0xffc2a86a), juce::Colour (0xffdf6b5f),
                                               juce::Colour (0xffb3b4b1) };
inline const juce::Colour kSoloYellow (0xffd9a30f);
inline const juce::Colour kMuteRed (0xffc0392b);
inline const juce::Colour kMasterAccent (0xff4a7a8c);
} // namespace quendle::testing

/** Opens the editor's widgets and areas to tests, benchmarks and the picture program. */
struct QuendleEditorProbe
{
    using Editor = QuendleAudioProcessorEditor;

    static quilm::BarMeter& dryMeter (Editor& e) { return e.dryMeter; }
    static quilm::Fader& dryFader (Editor& e) { return e.dryFader; }
    static quilm::BacklitButton& dryMute (Editor& e) { return e.dryMute; }

    static quilm::BarMeter& meter (Editor& e, int branch) { return strip (e, branch).meter; }
    static quilm::Knob& drive (Editor& e, int branch) { return strip (e, branch).knob; }
    static juce::Label& driveLabel (Editor& e, int branch) { return strip (e, branch).valueLabel; }
    static quilm::BacklitButton& character (Editor& e, int branch) { return strip (e, branch).sigButton; }
    static quilm::BacklitButton& solo (Editor& e, int branch) { return strip (e, branch).soloButton; }
    static quilm::BacklitButton& mute (Editor& e, int branch) { return strip (e, branch).muteButton; }
    static quilm::Fader& fader (Editor& e, int branch) { return strip (e, branch).fader; }
    static const juce::String& title (Editor& e, int branch) { return strip (e, branch).title; }

    static quilm::Knob& inTrim (Editor& e) { return e.inTrimKnob; }
    static quilm::Knob& outTrim (Editor& e) { return e.outTrimKnob; }
    static quilm::Knob& scHpf (Editor& e) { return e.scHpfKnob; }
    static juce::Label& inTrimLabel (Editor& e) { return e.inTrimLabel; }
    static juce::Label& outTrimLabel (Editor& e) { return e.outTrimLabel; }
    static juce::Label& scHpfLabel (Editor& e) { return e.scHpfLabel; }
    static quilm::BacklitButton& inButton (Editor& e) { return e.inButton; }
    static quilm::BacklitButton& hqButton (Editor& e) { return e.hqButton; }
    static quilm::StereoBarMeter& ioMeter (Editor& e) { return e.ioMeter; }
    static kvl::updates::Indicator* updateNotice (Editor& e) { return e.updateIndicator.get(); }
    static juce::TooltipWindow* tooltipWindow (Editor& e) { return e.tooltipWindow.get(); }

    /** The box of a column's caption: 0 is DRY, k + 1 is branch k. */
    static juce::Rectangle<int> captionArea (const Editor& e, int column) { return e.captionArea (column); }

    static const quilm::Theme& theme (Editor& e) { return e.theme; }
    static const quilm::Theme& columnTheme (Editor& e, int column) { return e.columnThemes[(size_t) column]; }

    /** Every child of the editor under the name a reader of the layout table would use. */
    static std::vector<std::pair<juce::String, juce::Component*>> namedChildren (Editor& e)
    {
        std::vector<std::pair<juce::String, juce::Component*>> all {
            { "dryMute", &e.dryMute }, { "dryMeter", &e.dryMeter }, { "dryFader", &e.dryFader },
        };
        for (int k = 0; k < 4; ++k)
        {
            auto& s = strip (e, k);
            const auto prefix = "strips[" + juce::String (k) + "].";
            all.push_back ({ prefix + "muteButton", &s.muteButton });
            all.push_back ({ prefix + "soloButton", &s.soloButton });
            all.push_back ({ prefix + "knob", &s.knob });
            all.push_back ({ prefix + "valueLabel", &s.valueLabel });
            all.push_back ({ prefix + "sigButton", &s.sigButton });
            all.push_back ({ prefix + "meter", &s.meter });
            all.push_back ({ prefix + "fader", &s.fader });
        }
        all.push_back ({ "inTrimKnob", &e.inTrimKnob });
        all.push_back ({ "outTrimKnob", &e.outTrimKnob });
        all.push_back ({ "scHpfKnob", &e.scHpfKnob });
        all.push_back ({ "inTrimLabel", &e.inTrimLabel });
        all.push_back ({ "outTrimLabel", &e.outTrimLabel });
        all.push_back ({ "scHpfLabel", &e.scHpfLabel });
        all.push_back ({ "inButton", &e.inButton });
        all.push_back ({ "hqButton", &e.hqButton });
        all.push_back ({ "ioMeter", &e.ioMeter });
        all.push_back ({ "updateIndicator", e.updateIndicator.get() });
        return all;
    }

    /** The rectangles resized stores for paint. */
    static std::vector<std::pair<juce::String, juce::Rectangle<int>>> namedAreas (Editor& e)
    {
        std::vector<std::pair<juce::String, juce::Rectangle<int>>> all {
            { "dryArea", e.dryArea }, { "dryTitleArea", e.dryTitleArea }, { "dryCaptionArea", e.dryCaptionArea },
        };
        for (int k = 0; k < 4; ++k)
        {
            const auto prefix = "strips[" + juce::String (k) + "].";
            all.push_back ({ prefix + "area", strip (e, k).area });
            all.push_back ({ prefix + "titleArea", strip (e, k).titleArea });
        }
        all.push_back ({ "masterArea", e.masterArea });
        all.push_back ({ "masterCaptionArea", e.masterCaptionArea });
        return all;
    }

    /** The seven meters: DRY, the four gain-reduction meters, then the stereo meter's two bars. */
    static std::vector<quilm::BarMeter*> meters (Editor& e)
    {
        return { &e.dryMeter, &strip (e, 0).meter, &strip (e, 1).meter, &strip (e, 2).meter,
                 &strip (e, 3).meter, &e.ioMeter.left, &e.ioMeter.right };
    }

    /** One tick of every meter, as their timers would. */
    static void tickMeters (Editor& e)
    {
        for (auto* m : meters (e))
            m->timerCallback();
    }

    /** What the editor draws itself, painted afresh rather than copied from its kept picture. */
    static void paintFaceplate (Editor& e, juce::Graphics& g) { e.paintFaceplate (g); }

    /** One tick of the value-label timer. */
    static void refreshLabels (Editor& e) { e.timerCallback(); }

private:
    static Editor::CompStrip& strip (Editor& e, int branch) { return e.strips[(size_t) branch]; }
};
