#include "WidgetBench.h"

#include "widgets/PanelBackground.h"

namespace
{
// The editor's window, with its seams under the header and above the footer.
constexpr int kWidth = 620, kHeight = 390;

void panelBackground (benchmark::State& state)
{
    const auto theme = state.range (0) == 0 ? quilm::Theme::midnight() : quilm::Theme::flatCream();
    const std::vector<float> seams { 44.0f, 330.0f };
    quendle::bench::paintEveryIteration (state, kWidth, kHeight, [&] (juce::Graphics& g)
                                         { quilm::PanelBackground::paintInto (g, { 0.0f, 0.0f, (float) kWidth, (float) kHeight }, theme, 1u, seams); });
}
} // namespace

// 0 midnight (textured), 1 flat cream (the same streaks, fully transparent)
BENCHMARK (panelBackground)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
