#include "WidgetBench.h"

#include "widgets/Fader.h"

namespace
{
// The editor's faders are 56 x 256.
constexpr int kWidth = 56, kHeight = 256;

// Arg: the look (0 console, 1 ribbed, 2 flat, 3 shaded flat: the editor's, with the value on the cap
// and the -60..+6 dB taper).
void faderPaint (benchmark::State& state)
{
    const auto style = static_cast<int> (state.range (0));
    quilm::Fader fader;
    fader.theme = quilm::Theme::flatCream();
    fader.style = style;
    if (style == 3)
    {
        fader.setNormalisableRange (quilm::Fader::consoleTaperRange (-60.0, 6.0));
        fader.showCapValue = true;
        fader.capColour = juce::Colour (0xff4d89c8);
        fader.scaleMarks = { { 1.0f, "+6" }, { 0.75f, "0" }, { 0.54f, "-12" }, { 0.36f, "-24" }, { 0.2f, "-40" }, { 0.0f, {} } };
        fader.setValue (-6.0);
    }
    else
    {
        fader.setValue (0.64);
    }
    fader.setSize (kWidth, kHeight);
    quendle::bench::paintComponentEveryIteration (state, fader);
}
} // namespace

BENCHMARK (faderPaint)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
