#include "WidgetBench.h"

#include "widgets/BarMeter.h"
#include "widgets/StereoBarMeter.h"

#include <atomic>

// One timer tick of each meter as the editor sets it up (9 x 256 columns, the 188 x 246 stereo
// meter), painted with the software renderer into an ARGB image the size of the meter: the work a
// tick's repaint costs on the message thread.
namespace
{
using quilm::BarMeter;
using quilm::StereoBarMeter;
using quilm::Theme;

enum class Column { dryLevel, gainReduction };

/** A level that moves every tick, so the bar, the peak and the lit segments keep changing. */
float wanderingLevel (int tick, float lowDb, float highDb)
{
    const auto phase = (float) (tick % 90) / 90.0f;
    const auto wave = phase < 0.5f ? 2.0f * phase : 2.0f - 2.0f * phase;
    return lowDb + (highDb - lowDb) * wave;
}

void barMeterTick (benchmark::State& state)
{
    const auto column = (Column) state.range (0);
    const auto gainReduction = column == Column::gainReduction;

    std::atomic<float> value { -20.0f };
    BarMeter meter;
    meter.setMode (gainReduction ? 1 : 0);
    meter.setOrientation (0);
    meter.setRange (gainReduction ? 0.0f : -60.0f, gainReduction ? 20.0f : 6.0f);
    meter.setShowClipLed (! gainReduction);
    meter.setRaised (true);
    meter.setSoftWell (true);
    meter.setTheme (Theme::flatCream());
    meter.setSource (&value);
    meter.setSize (9, 256);

    int tick = 0;
    quendle::bench::paintEveryIteration (state, 9, 256, [&] (juce::Graphics& g)
    {
        value = gainReduction ? wanderingLevel (tick, 0.0f, 14.0f) : wanderingLevel (tick, -48.0f, -3.0f);
        meter.timerCallback();
        meter.paintEntireComponent (g, false);
        ++tick;
    });
    state.SetLabel (gainReduction ? "gain-reduction column 9 x 256" : "DRY level column 9 x 256, clip lamp");
}

void stereoMeterTick (benchmark::State& state)
{
    std::atomic<float> in { -20.0f };
    std::atomic<float> out { -20.0f };
    StereoBarMeter meter;
    meter.setContinuous (true);
    meter.setRaised (true);
    meter.setSoftWell (true);
    meter.setTheme (Theme::flatCream());
    meter.setRange (-60.0f, 0.0f);
    meter.setThresholds (-18.0f, -6.0f);
    meter.setShowClipLed (true);
    meter.setLedAreaFraction (0.22f);
    meter.left.setSource (&in);
    meter.right.setSource (&out);
    meter.setCaptions ("IN", "OUT");
    meter.setSize (188, 246);

    // Each bar repaints on its own tick; the parent's scale and captions show through behind them,
    // so one tick repaints the whole meter.
    int tick = 0;
    quendle::bench::paintEveryIteration (state, 188, 246, [&] (juce::Graphics& g)
    {
        in = wanderingLevel (tick, -48.0f, -3.0f);
        out = wanderingLevel (tick + 30, -48.0f, -3.0f);
        meter.left.timerCallback();
        meter.right.timerCallback();
        meter.paintEntireComponent (g, false);
        ++tick;
    });
    state.SetLabel ("stereo meter 188 x 246, continuous");
}
void styleAsStereoBar (BarMeter& bar)
{
    bar.setContinuous (true);
    bar.setRaised (true);
    bar.setSoftWell (true);
    bar.setTheme (Theme::flatCream());
    bar.setRange (-60.0f, 0.0f);
    bar.setThresholds (-18.0f, -6.0f);
    bar.setShowClipLed (true);
    bar.setLedAreaFraction (0.22f);
    bar.setSize (70, 233);
}

// Where a stereo tick's time goes: one of its bars alone (its whole repaint: well, fill, lamp), and
// the continuous fill of that bar alone (track and lit part, both gradients, and the peak line).
void stereoBarAlone (benchmark::State& state)
{
    std::atomic<float> value { -20.0f };
    BarMeter bar;
    styleAsStereoBar (bar);
    bar.setSource (&value);
    int tick = 0;
    quendle::bench::paintEveryIteration (state, 70, 233, [&] (juce::Graphics& g)
    {
        value = wanderingLevel (tick++, -48.0f, -3.0f);
        bar.timerCallback();
        bar.paintEntireComponent (g, false);
    });
    state.SetLabel ("one stereo bar 70 x 233");
}

void stereoBarFillAlone (benchmark::State& state)
{
    BarMeter bar;
    styleAsStereoBar (bar);
    const auto areas = BarMeter::areasFor (bar.getLocalBounds().toFloat(), true, 0.22f, true);
    const auto content = BarMeter::contentAreaFor (areas.bar, true);
    int tick = 0;
    quendle::bench::paintEveryIteration (state, 70, 233, [&] (juce::Graphics& g)
    {
        const auto level = BarMeter::fractionOf (wanderingLevel (tick++, -48.0f, -3.0f), -60.0f, 0.0f);
        bar.paintContinuous (g, content, true, level, 0.0f, level);
    });
    state.SetLabel ("its continuous fill alone");
}
} // namespace

BENCHMARK (barMeterTick)->Arg ((int) Column::dryLevel)->Arg ((int) Column::gainReduction)->Unit (benchmark::kMicrosecond);
BENCHMARK (stereoMeterTick)->Unit (benchmark::kMicrosecond);
BENCHMARK (stereoBarAlone)->Unit (benchmark::kMicrosecond);
BENCHMARK (stereoBarFillAlone)->Unit (benchmark::kMicrosecond);
