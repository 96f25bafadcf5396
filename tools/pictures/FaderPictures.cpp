/*
 * Paints each fader look in both themes at twice size, once as a row of three vertical faders and
 * once as a stack of three horizontal strips. makeFader builds one fader for a look, an
 * orientation and a position index. paintRow draws the theme's panel, then paints three faders at
 * the low, default and full values, each offset by the gap and painted without a parent.
 */
#include "Pictures.h"

#include "widgets/Fader.h"
#include "widgets/PanelBackground.h"

#include <array>
#include <memory>

namespace quendle::pictures
{
namespace
{
// The editor's fader is 56 x 256; a horizontal one gets a strip of the same length.
constexpr int kFaderWidth = 56, kFaderHeight = 256;
// A horizontal strip is 256 long and 44 high; kGap separates the faders from each other and from
// the edges.
constexpr int kStripLength = 256, kStripHeight = 44;
constexpr int kGap = 14;


struct Look
{
    const char* name;
    // Passed to Fader::style unchanged.
    int style;
    bool showCapValue;
    bool editorTaper; // -60..+6 dB console taper with the editor's scale marks
    juce::Colour capColour;
};

const Look kLooks[] = {
    { "console", 0, false, false, juce::Colour (0xffd05848) },
    { "ribbed", 1, false, false, juce::Colour (0xffd05848) },
    { "flat", 2, false, false, juce::Colour (0xffd05848) },
    { "flat-value", 2, true, true, juce::Colour (0xff4d89c8) },
    { "shaded", 3, false, false, juce::Colour (0xffc2a86a) },
    { "shaded-value", 3, true, true, juce::Colour (0xff4d89c8) },
};

// position must be 0, 1 or 2, because it indexes the three values in either branch.
std::unique_ptr<quilm::Fader> makeFader (const Look& look, const quilm::Theme& theme, bool horizontal, int position)
{
    auto fader = std::make_unique<quilm::Fader>();
    fader->theme = theme;
    fader->style = look.style;
    fader->showCapValue = look.showCapValue;
    fader->capColour = look.capColour;
    if (horizontal)
        fader->setSliderStyle (juce::Slider::LinearHorizontal);

    if (look.editorTaper)
    {
        // Looks with the editor's taper get the console taper range from -60 to +6 dB and take the
        // values -60, -6 and +6 dB.
        fader->setNormalisableRange (quilm::Fader::consoleTaperRange (-60.0, 6.0));
        // Marks run from the top at 1 down to 0; the last mark has no text.
        fader->scaleMarks = { { 1.0f, "+6" }, { 0.75f, "0" }, { 0.54f, "-12" }, { 0.36f, "-24" }, { 0.2f, "-40" }, { 0.0f, {} } };
        const double values[] = { -60.0, -6.0, 6.0 };
        fader->setValue (values[position]);
    }
    else
    {
        const double values[] = { 0.0, 0.64, 1.0 }; // the default scale's "0" mark in the middle
        fader->setValue (values[position]);
    }

    // The size is set last; the fader is never shown, only painted.
    fader->setSize (horizontal ? kStripLength : kFaderWidth, horizontal ? kStripHeight : kFaderHeight);
    return fader;
}

/** Three faders at the low end, the default and the top, on the theme's panel. */
void paintRow (juce::Graphics& g, const Look& look, const quilm::Theme& theme, bool horizontal, int width, int height)
{
    quilm::PanelBackground::paintInto (g, { 0.0f, 0.0f, (float) width, (float) height }, theme, 1u, {});

    for (int position = 0; position < 3; ++position)
    {
        const auto fader = makeFader (look, theme, horizontal, position);
        const juce::Graphics::ScopedSaveState saved (g);
        // Offsets along the row: a vertical fader at position 1 starts at 14 + (56 + 14) = 84, and
        // a horizontal one at 14 + (44 + 14) = 72.
        const auto offset = kGap + position * ((horizontal ? kStripHeight : kFaderWidth) + kGap);
        g.setOrigin (horizontal ? kGap : offset, horizontal ? offset : kGap);
        // Paints into the shifted context; the saved state restores the origin before the next
        // fader.
        fader->paintEntireComponent (g, false);
    }
}
} // namespace

void addFaderPictures (PictureBook& book)
{
    const std::pair<const char*, quilm::Theme> themes[] { { "midnight", quilm::Theme::midnight() },
                                                          { "flat-cream", quilm::Theme::flatCream() } };

    for (const auto& [themeName, theme] : themes)
    {
        for (const auto& look : kLooks)
        {
            // Copies, so each lambda holds its own theme and look instead of references to the
            // loop's variables.
            const auto t = theme;
            const auto l = look;
            const auto caption = juce::String ("style ") + juce::String (look.style)
                                 + (look.showCapValue ? ", value on cap, -60..+6 dB taper" : "")
                                 + ": low, default, full";

            // The vertical sheet is 3 × 56 + 4 × 14 = 224 wide and 256 + 2 × 14 = 284 high.
            const int verticalWidth = 3 * kFaderWidth + 4 * kGap, verticalHeight = kFaderHeight + 2 * kGap;
            book.add (juce::String ("fader-") + look.name + "-" + themeName, verticalWidth, verticalHeight,
                      [t, l] (juce::Graphics& g) { paintRow (g, l, t, false, verticalWidth, verticalHeight); },
                      caption + " (x2)", 2.0f);

            // The horizontal sheet is 256 + 2 × 14 = 284 wide and 3 × 44 + 4 × 14 = 188 high.
            const int horizontalWidth = kStripLength + 2 * kGap, horizontalHeight = 3 * kStripHeight + 4 * kGap;
            book.add (juce::String ("fader-") + look.name + "-horizontal-" + themeName, horizontalWidth,
                      horizontalHeight,
                      [t, l] (juce::Graphics& g) { paintRow (g, l, t, true, horizontalWidth, horizontalHeight); },
                      caption + ", horizontal (x2)", 2.0f);
        }
    }
}
} // namespace quendle::pictures
