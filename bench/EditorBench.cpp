/*
 * Builds a processor with audio played through it and its editor, then times software-rendered
 * paints of that editor at 620 x 390: the whole window, one meter tick clipped to what the meters
 * asked to repaint, and that cost split into its parts (the editor's paint under the meters, the
 * meters alone, the editor's own paint, panel shadows, background, children). Each benchmark
 * builds its own PlayingWindow, so no state is shared between them. The probe supplies the meters,
 * named areas and theme; the bench helpers supply the image and the loop.
 */
#include "WidgetBench.h"

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/EditorProbe.h"
#include "support/EditorScenes.h"
#include "support/RepaintRecorder.h"
#include "widgets/PanelBackground.h"
#include "widgets/PathShadow.h"

// The editor painted with the software renderer at its fixed 620 x 390, and one 30 Hz tick of its
// seven meters painted the way the window's peer paints them: one pass over what they asked to repaint.
namespace
{
using Probe = QuendleEditorProbe;

/** A processor with audio running through it, and its window, meters lit. */
struct PlayingWindow
{
    PlayingWindow()
    {
        // Stereo in and out at 48 kHz with 1600-sample blocks; the processor is prepared before
        // the editor is made, and playThrough then lights the meters.
        processor.setPlayConfigDetails (2, 2, 48000.0, 1600);
        processor.prepareToPlay (48000.0, 1600);
        editor = std::make_unique<QuendleAudioProcessorEditor> (processor);
        quendle::testing::playThrough (processor, *editor, 1.0);
    }

    QuendleAudioProcessor processor;
    // Declared after the processor, so it is destroyed first and never outlives the processor it
    // refers to.
    std::unique_ptr<QuendleAudioProcessorEditor> editor;
};

void wholeEditor (benchmark::State& state)
{
    PlayingWindow window;
    quendle::bench::paintComponentEveryIteration (state, *window.editor);
    state.SetLabel ("620 x 390, meters lit");
}

/** The region a tick invalidates: the seven meters' bounds in the editor. */
juce::RectangleList<int> meterRegion (QuendleAudioProcessorEditor& editor)
{
    juce::RectangleList<int> region;
    // getLocalArea turns each meter's own bounds into editor coordinates, so the region clips the
    // editor's paint at the meters' places.
    for (auto* meter : Probe::meters (editor))
        region.add (editor.getLocalArea (meter, meter->getLocalBounds()));
    return region;
}

void meterTick (benchmark::State& state)
{
    PlayingWindow window;
    auto& editor = *window.editor;
    auto& p = window.processor;
    // Records the repaints the ticks ask for, so each iteration paints only the region taken from
    // it.
    quendle::testing::RepaintRecorder recorder (editor);

    int tick = 0;
    quendle::bench::paintEveryIteration (state, 620, 390, [&] (juce::Graphics& g)
    {
        // A 60-tick sawtooth from 0 to 59/60; at tick 30 the wave is 0.5, giving in -22 dB, out
        // -24 dB and 7 dB of reduction on each branch.
        const auto wave = (float) (tick % 60) / 60.0f;
        p.inLevelDb.store (-40.0f + 36.0f * wave);
        p.outLevelDb.store (-42.0f + 36.0f * wave);
        // One reduction value for each of the four branches.
        for (size_t b = 0; b < 4; ++b)
            p.grDb[b].store (14.0f * wave);
        Probe::tickMeters (editor);

        // When the recorded region is empty the clip fails and nothing is painted that tick.
        if (g.reduceClipRegion (recorder.takeRegion()))
            editor.paintEntireComponent (g, false);
        ++tick;
    });
    state.SetLabel ("7 meters: one paint clipped to what they asked for");
}

// Where a tick's time goes: what the editor paints under the meters (they are not opaque), and the
// meters themselves.
void meterTickUnderneath (benchmark::State& state)
{
    PlayingWindow window;
    auto& editor = *window.editor;
    const auto region = meterRegion (editor);
    quendle::bench::paintEveryIteration (state, 620, 390, [&] (juce::Graphics& g)
    {
        // The region is built once outside the loop, so its cost stays out of the timing; paint()
        // draws the editor alone, without its children.
        g.reduceClipRegion (region);
        editor.paint (g);
    });
    state.SetLabel ("the editor's own paint clipped to the meters");
}

void meterTickMetersOnly (benchmark::State& state)
{
    PlayingWindow window;
    auto& editor = *window.editor;
    const auto meters = Probe::meters (editor);
    quendle::bench::paintEveryIteration (state, 620, 390, [&] (juce::Graphics& g)
    {
        Probe::tickMeters (editor);
        for (auto* meter : meters)
        {
            // Restores the origin after each meter, so the offsets do not add up across meters.
            const juce::Graphics::ScopedSaveState saved (g);
            // The meter's top-left in editor coordinates.
            g.setOrigin (editor.getLocalPoint (meter, juce::Point<int>()));
            meter->paintEntireComponent (g, false);
        }
    });
    state.SetLabel ("the seven meters' own paint");
}

// Where a frame's time goes: the editor's own paint without children, then parts of it alone.
void editorOwnPaint (benchmark::State& state)
{
    PlayingWindow window;
    quendle::bench::paintEveryIteration (state, 620, 390, [&] (juce::Graphics& g) { window.editor->paint (g); });
    state.SetLabel ("background, panels, lamps, captions; no children");
}

std::vector<juce::Path> panelPaths (QuendleAudioProcessorEditor& editor)
{
    std::vector<juce::Path> panels;
    // Keeps areas whose names end in "rea", leaving out titles and captions.
    for (const auto& [name, area] : Probe::namedAreas (editor))
        if (name.endsWith ("rea") && ! name.contains ("Title") && ! name.contains ("Caption")
            && ! name.contains ("titleArea"))
        {
            juce::Path p;
            // Inset by half a pixel, with 8-pixel corners.
            p.addRoundedRectangle (area.toFloat().reduced (0.5f), 8.0f);
            panels.push_back (p);
        }
    return panels;
}

// Black at 20 % alpha, radius 6, offset 2 down; both shadow benchmarks use it, so they draw the
// same shadow.
const juce::DropShadow kPanelShadow (juce::Colours::black.withAlpha (0.2f), 6, { 0, 2 });

void panelShadowsAlone (benchmark::State& state)
{
    PlayingWindow window;
    const auto panels = panelPaths (*window.editor);
    quendle::bench::paintEveryIteration (state, 620, 390, [&] (juce::Graphics& g)
    {
        for (const auto& p : panels)
            quilm::drawPathShadow (g, kPanelShadow, p);
    });
    state.SetLabel ("the six panels' drop shadows");
}

// The same shadows drawn by the framework's own routine, for comparison.
void panelShadowsFramework (benchmark::State& state)
{
    PlayingWindow window;
    const auto panels = panelPaths (*window.editor);
    quendle::bench::paintEveryIteration (state, 620, 390, [&] (juce::Graphics& g)
    {
        for (const auto& p : panels)
            kPanelShadow.drawForPath (g, p);
    });
    state.SetLabel ("the same through juce::DropShadow");
}

void backgroundAlone (benchmark::State& state)
{
    PlayingWindow window;
    const auto& theme = Probe::theme (*window.editor);
    quendle::bench::paintEveryIteration (state, 620, 390, [&] (juce::Graphics& g)
    {
        // Paints the full window rectangle, so the time is the background over the whole editor.
        quilm::PanelBackground::paintInto (g, { 0.0f, 0.0f, 620.0f, 390.0f }, theme, 7, {});
    });
    state.SetLabel ("panel background with its texture");
}

void childrenAlone (benchmark::State& state)
{
    PlayingWindow window;
    auto& editor = *window.editor;
    quendle::bench::paintEveryIteration (state, 620, 390, [&] (juce::Graphics& g)
    {
        for (auto* child : editor.getChildren())
        {
            const juce::Graphics::ScopedSaveState saved (g);
            // A child's position is relative to the editor, the same space as the image.
            g.setOrigin (child->getPosition());
            child->paintEntireComponent (g, false);
        }
    });
    state.SetLabel ("all 43 widgets without the editor's own paint");
}
} // namespace

// All of these report milliseconds, since each paints an image the size of the editor.
BENCHMARK (wholeEditor)->Unit (benchmark::kMillisecond);
BENCHMARK (meterTick)->Unit (benchmark::kMillisecond);
BENCHMARK (meterTickUnderneath)->Unit (benchmark::kMillisecond);
BENCHMARK (meterTickMetersOnly)->Unit (benchmark::kMillisecond);
BENCHMARK (editorOwnPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (panelShadowsAlone)->Unit (benchmark::kMillisecond);
BENCHMARK (panelShadowsFramework)->Unit (benchmark::kMillisecond);
BENCHMARK (backgroundAlone)->Unit (benchmark::kMillisecond);
BENCHMARK (childrenAlone)->Unit (benchmark::kMillisecond);
