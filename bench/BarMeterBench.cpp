#include "WidgetBench.h"

#include "widgets/BarMeter.h"
#include "widgets/StereoBarMeter.h"

#include "support/MeterSetups.h"
#include "support/RepaintRecorder.h"

#include <atomic>

// One timer tick of each meter as the editor sets it up (9 x 256 columns, the 188 x 246 stereo
// meter), painted with the software renderer into an ARGB image the size of the meter, clipped to what
// the tick asked to repaint: the work a tick's repaint costs on the message thread.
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

    quendle::testing::RepaintRecorder recorder (meter);
    int tick = 0;
    quendle::bench::paintEveryIteration (state, 9, 256, [&] (juce::Graphics& g)
    {
        value = gainReduction ? wanderingLevel (tick, 0.0f, 14.0f) : wanderingLevel (tick, -48.0f, -3.0f);
        meter.timerCallback();
        if (g.reduceClipRegion (recorder.takeRegion()))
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
    quendle::testing::setUpAsEditorStereoMeter (meter, Theme::flatCream());
    meter.left.setSource (&in);
    meter.right.setSource (&out);
    meter.setSize (188, 246);

    // Both bars tick and what they ask for repaints in one pass, the stereo meter's own paint under it.
    quendle::testing::RepaintRecorder recorder (meter);
    int tick = 0;
    quendle::bench::paintEveryIteration (state, 188, 246, [&] (juce::Graphics& g)
    {
        in = wanderingLevel (tick, -48.0f, -3.0f);
        out = wanderingLevel (tick + 30, -48.0f, -3.0f);
        meter.left.timerCallback();
        meter.right.timerCallback();
        if (g.reduceClipRegion (recorder.takeRegion()))
            meter.paintEntireComponent (g, false);
        ++tick;
    });
    state.SetLabel ("stereo meter 188 x 246, continuous");
}

// Where a stereo tick's time goes: one of its bars alone (its own repaint: well, fill, lamp), and
// that bar's continuous fill alone (track and lit part, both gradients, and the peak line).
void stereoBarAlone (benchmark::State& state)
{
    std::atomic<float> value { -20.0f };
    StereoBarMeter meter;
    quendle::testing::setUpAsEditorStereoMeter (meter, Theme::flatCream());
    meter.setSize (188, 246);
    auto& bar = meter.left;
    bar.setSource (&value);
    int tick = 0;
    quendle::bench::paintEveryIteration (state, bar.getWidth(), bar.getHeight(), [&] (juce::Graphics& g)
    {
        value = wanderingLevel (tick++, -48.0f, -3.0f);
        bar.timerCallback();
        bar.paintEntireComponent (g, false);
    });
    state.SetLabel ("one stereo bar 70 x 233");
}

void stereoBarFillAlone (benchmark::State& state)
{
    StereoBarMeter meter;
    quendle::testing::setUpAsEditorStereoMeter (meter, Theme::flatCream());
    meter.setSize (188, 246);
    auto& bar = meter.left;
    const auto areas = BarMeter::areasFor (bar.getLocalBounds().toFloat(), true, 0.22f, true);
    const auto content = BarMeter::contentAreaFor (areas.bar, true);
    int tick = 0;
    quendle::bench::paintEveryIteration (state, bar.getWidth(), bar.getHeight(), [&] (juce::Graphics& g)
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
