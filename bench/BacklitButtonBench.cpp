#include "WidgetBench.h"

#include "widgets/BacklitButton.h"

namespace
{
struct Size
{
    const char* text;
    int width, height;
};

// The editor's buttons: solo and mute 16 x 14, the character switch 56 x 16, "IN" and "HQ" 82 x 18.
const Size kSizes[] = { { "M", 16, 14 }, { "AUTO", 56, 16 }, { "IN", 82, 18 } };

// Args: size (0..2), lit (0/1), look (0 flat raised as in the editor, 1 bezel).
void backlitButtonPaint (benchmark::State& state)
{
    const auto& size = kSizes[state.range (0)];
    quilm::BacklitButton button (size.text);
    button.setTheme (quilm::Theme::flatCream());
    const bool flat = state.range (2) == 0;
    button.setFlat (flat);
    button.setRaised (flat);
    button.setToggleState (state.range (1) != 0, juce::dontSendNotification);
    button.setSize (size.width, size.height);
    quendle::bench::paintComponentEveryIteration (state, button);
}
} // namespace

BENCHMARK (backlitButtonPaint)
    ->ArgsProduct ({ { 0, 1, 2 }, { 0, 1 }, { 0, 1 } })
    ->ArgNames ({ "size", "lit", "bezel" })
    ->Unit (benchmark::kMicrosecond);
