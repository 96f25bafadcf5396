/*
 * Renders bar meters into picture sheets for two themes: vertical level and gain-reduction
 * columns, horizontal rows, and the stereo meter. Each sheet is a Board, a component that owns its
 * meters, the float values they poll and the labels painted under them. A meter is added, given
 * its mode and range, styled for its well and then driven: Board::drive points it at a value and
 * steps its timer by hand, so the picture shows the meter after readings instead of at rest. The
 * finished board goes to PictureBook::add.
 */
#include "Pictures.h"

#include "support/MeterSetups.h"

#include "widgets/BarMeter.h"
#include "widgets/Detail.h"
#include "widgets/PanelBackground.h"
#include "widgets/StereoBarMeter.h"

#include <atomic>
#include <deque>
#include <memory>

namespace quendle::pictures
{
namespace
{
using quilm::BarMeter;
using quilm::StereoBarMeter;
using quilm::Theme;

// Every sheet in this file is added at twice its size.
constexpr float kScale = 2.0f;

/** Where a meter's readings end up: a peak held above the bar, optionally after a reading that
    latched the clip lamp. */
struct Reading
{
    // peakDb is the value held as the peak, levelDb is where the bar is left, and clip makes the
    // first tick see a reading that latches the lamp.
    const char* label;
    float peakDb, levelDb;
    bool clip;
};

enum class Well { dark, raised, soft };

const char* nameOf (Well well)
{
    switch (well)
    {
        case Well::dark: return "dark";
        case Well::raised: return "raised";
        case Well::soft: return "soft";
    }
    // Reached only for a value outside the three named wells.
    return "?";
}

/** A panel with meters on it and a small label under each. The values the meters poll live here
    too, so they outlive the meters' last tick. */
class Board : public juce::Component
{
public:
    // The theme is copied, so the board keeps it after the caller's copy is gone.
    Board (const Theme& boardTheme, int width, int height) : theme (boardTheme) { setSize (width, height); }

    BarMeter& addMeter (juce::Rectangle<int> bounds, const juce::String& label)
    {
        // Meters are held through unique_ptr, so each keeps its address as the vector grows; the
        // child list and the returned reference rely on that address.
        auto& meter = *meters.emplace_back (std::make_unique<BarMeter>());
        meter.setTheme (theme);
        meter.setBounds (bounds);
        addAndMakeVisible (meter);
        // Each label keeps its meter's bounds so that paint can place the label under the meter.
        labels.push_back ({ label, bounds });
        return meter;
    }

    StereoBarMeter& addStereoMeter (juce::Rectangle<int> bounds, const juce::String& label)
    {
        auto& meter = *stereoMeters.emplace_back (std::make_unique<StereoBarMeter>());
        meter.setTheme (theme);
        meter.setBounds (bounds);
        addAndMakeVisible (meter);
        labels.push_back ({ label, bounds });
        return meter;
    }

    /** Sets the meter's source and steps it so that it shows the reading. */
    void drive (BarMeter& meter, const Reading& reading)
    {
        // values is a deque, so this element keeps its address as more are added, which the
        // pointer handed to setSource needs; atomics cannot be moved, so a vector could not grow
        // around them.
        auto& value = values.emplace_back (reading.clip ? 1.0f : reading.peakDb);
        meter.setSource (&value);
        // The first tick sees 1.0 when the reading clips and the peak otherwise, the second tick
        // sees the peak, and the forty that follow see levelDb, which the bar settles toward.
        meter.timerCallback();
        value = reading.peakDb;
        meter.timerCallback();
        value = reading.levelDb;
        for (int i = 0; i < 40; ++i)
            meter.timerCallback();
    }

    void paint (juce::Graphics& g) override
    {
        quilm::PanelBackground::paintInto (g, getLocalBounds().toFloat(), theme, 7u, {});
        // Labels use the light or the dark silkscreen depending on whether the background's
        // perceived brightness is above one half.
        const auto light = theme.background.getPerceivedBrightness() > 0.5f;
        for (const auto& [text, bounds] : labels)
        {
            // Each label is centred on its meter and is at least 60 wide, so a 9-pixel column
            // still gets a readable strip 4 pixels below it.
            const auto width = (float) juce::jmax (60, bounds.getWidth());
            const auto row = juce::Rectangle<float> ((float) bounds.getCentreX() - 0.5f * width,
                                                     (float) bounds.getBottom() + 4.0f, width, 10.0f);
            quilm::detail::silkscreen (g, text, row, theme, 7.0f, light, juce::Justification::centred);
        }
    }

private:
    Theme theme;
    std::vector<std::unique_ptr<BarMeter>> meters;
    std::vector<std::unique_ptr<StereoBarMeter>> stereoMeters;
    std::deque<std::atomic<float>> values;
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> labels;
};

// A soft well is raised too; only Well::dark leaves setRaised off.
void style (BarMeter& meter, Well well, bool continuous)
{
    meter.setRaised (well != Well::dark);
    meter.setSoftWell (well == Well::soft);
    meter.setContinuous (continuous);
}

/** Vertical 9 x 256 meters, segmented then continuous, in a dark, a raised and a soft well, one for each
    reading; setUp gives each its mode and range first. */
template <size_t numReadings, typename SetUp>
void addColumns (PictureBook& book, const Theme& theme, const juce::String& name, const juce::String& caption,
                 const Reading (&readings)[numReadings], SetUp setUp)
{
    // Columns sit 24 apart starting at x = 16. The width of 16 + 18 × 24 = 448 holds the 2 looks ×
    // 3 wells × 3 readings = 18 columns that the callers here make.
    constexpr int pitch = 24;
    Board board (theme, 16 + 18 * pitch, 300);
    int x = 16;
    for (const auto continuous : { false, true })
        for (const auto well : { Well::dark, Well::raised, Well::soft })
            for (const auto& reading : readings)
            {
                auto& meter = board.addMeter ({ x, 16, 9, 256 }, reading.label);
                // setUp runs before style and drive, so the mode and range are already set when
                // the meter first ticks.
                setUp (meter);
                style (meter, well, continuous);
                board.drive (meter, reading);
                x += pitch;
            }
    book.add (name, board, caption, kScale);
}

// Level meters, -60 to +6 dB with the clip lamp: every well and look at empty, mid and full.
void addLevelColumns (PictureBook& book, const Theme& theme, const juce::String& themeName)
{
    // empty sits well below the -60 dB floor, and full peaks at +6 dB with the lamp latched.
    const Reading readings[] = { { "empty", -100.0f, -100.0f, false },
                                 { "mid", -9.0f, -24.0f, false },
                                 { "full", 6.0f, 3.0f, true } };
    addColumns (book, theme, "bar-meter-" + themeName + "-level",
                themeName + " level meters 9 x 256: segmented, then continuous; dark, raised, soft wells; "
                            "empty, mid with peak, full with the clip latched",
                readings, [] (BarMeter&) {});
}

// Gain-reduction meters, 0 to 20 dB without a lamp, filling from the top.
void addGainReductionColumns (PictureBook& book, const Theme& theme, const juce::String& themeName)
{
    // Peak and level are equal and none of these readings clip, so every tick in drive sees the
    // same value.
    const Reading readings[] = { { "0 dB", 0.0f, 0.0f, false },
                                 { "6 dB", 6.0f, 6.0f, false },
                                 { "20 dB", 20.0f, 20.0f, false } };
    addColumns (book, theme, "bar-meter-" + themeName + "-gain-reduction",
                themeName + " gain-reduction meters 9 x 256, 0 to 20 dB: segmented, then continuous; dark, raised, "
                            "soft wells",
                readings, [] (BarMeter& meter) {
                    meter.setMode (1);
                    meter.setRange (0.0f, 20.0f);
                    meter.setShowClipLed (false);
                });
}

// Horizontal meters: level (lamp at the right end) and gain reduction (from the right end).
void addHorizontalRows (PictureBook& book, const Theme& theme, const juce::String& themeName)
{
    // There are only two level readings, so each row holds two 220-wide meters, at x = 16 and x =
    // 256.
    const Reading levels[] = { { "mid", -9.0f, -24.0f, false }, { "full", 6.0f, 3.0f, true } };
    constexpr int rowPitch = 34;
    // The board is 2 × 16 + 2 × 220 + 20 = 492 wide, so the second meter (ending at 476) fits, and
    // 16 + 12 × 34 = 424 high: six level rows, one per look, then six gain-reduction rows placed 6
    // × 34 below them.
    Board board (theme, 2 * 16 + 2 * 220 + 20, 16 + 12 * rowPitch);
    int y = 16;
    for (const auto continuous : { false, true })
        for (const auto well : { Well::dark, Well::raised, Well::soft })
        {
            const auto look = juce::String (continuous ? "continuous " : "segmented ") + nameOf (well);
            int x = 16;
            for (const auto& reading : levels)
            {
                auto& meter = board.addMeter ({ x, y, 220, 14 }, look + " " + reading.label);
                meter.setOrientation (1);
                style (meter, well, continuous);
                board.drive (meter, reading);
                x += 240;
            }
            // x restarts so that the gain-reduction meters line up under the level meters of the
            // same look, six rows down.
            x = 16;
            for (const auto gr : { 6.0f, 14.0f })
            {
                auto& meter = board.addMeter ({ x, y + rowPitch * 6, 220, 14 },
                                              look + " GR " + juce::String ((int) gr) + " dB");
                meter.setOrientation (1);
                meter.setMode (1);
                meter.setRange (0.0f, 20.0f);
                meter.setShowClipLed (false);
                style (meter, well, continuous);
                // The reading's label is empty here; the text shown under the meter is the one
                // passed to addMeter.
                board.drive (meter, { "", gr, gr, false });
                x += 240;
            }
            y += rowPitch;
        }
    book.add ("bar-meter-" + themeName + "-horizontal", board,
              themeName + " horizontal meters 220 x 14: level (mid, full with clip), then gain reduction", kScale);
}

// The stereo meter as the editor sets it up, and in the segmented dark look.
void addStereoMeters (PictureBook& book, const Theme& theme, const juce::String& themeName)
{
    // Two 188-wide meters sit 204 apart; the extra 24 below the 246-high meters leaves room for
    // their labels.
    Board board (theme, 16 + 2 * 204, 16 + 246 + 24);
    auto& editorLook = board.addStereoMeter ({ 16, 16, 188, 246 }, "continuous, raised");
    // The helper gives this meter the editor's setup; the second meter keeps its own defaults
    // apart from its captions.
    testing::setUpAsEditorStereoMeter (editorLook, theme);
    // Each channel is a BarMeter of its own and is driven separately; only the right channels
    // clip.
    board.drive (editorLook.left, { "", -8.0f, -14.0f, false });
    board.drive (editorLook.right, { "", 0.0f, -4.0f, true });

    auto& dark = board.addStereoMeter ({ 16 + 204, 16, 188, 246 }, "segmented, dark");
    dark.setCaptions ("L", "R");
    board.drive (dark.left, { "", -3.0f, -20.0f, false });
    board.drive (dark.right, { "", 6.0f, -1.0f, true });

    book.add ("stereo-bar-meter-" + themeName, board,
              themeName + " stereo meters 188 x 246: as the editor sets it up (-60 to 0 dB), and segmented in "
                          "dark wells (-60 to +6 dB)",
              kScale);
}
} // namespace

void addBarMeterPictures (PictureBook& book)
{
    // Four sheets for each theme, so eight pictures in all.
    const std::pair<Theme, juce::String> themes[] = { { Theme::flatCream(), "flat-cream" },
                                                      { Theme::midnight(), "midnight" } };
    for (const auto& [theme, name] : themes)
    {
        addLevelColumns (book, theme, name);
        addGainReductionColumns (book, theme, name);
        addHorizontalRows (book, theme, name);
        addStereoMeters (book, theme, name);
    }
}
} // namespace quendle::pictures
