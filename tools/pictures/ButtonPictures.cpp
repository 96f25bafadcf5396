/*
 * Paints every look of the backlit button in every interaction state, one sheet per theme at three
 * times size. Each row of kRows is a look and a size, and each column of kStates is a state.
 * paintSheet builds a fresh button for each cell and calls its painter directly, with no parent
 * window, after moving the origin and clipping to the button as the framework would.
 */
#include "Pictures.h"

#include "widgets/BacklitButton.h"
#include "widgets/FontOptions.h"
#include "widgets/PanelBackground.h"

namespace quendle::pictures
{
namespace
{
const juce::Colour kSoloYellow { 0xffd9a30f };
const juce::Colour kMuteRed { 0xffc0392b };

struct State
{
    const char* name;
    bool toggled, highlighted, down;
};

// Each column's toggled flag sets the button's toggle state; highlighted and down go straight to
// paintButton as the mouse-over and pressed arguments.
const State kStates[] = { { "unlit", false, false, false },
                          { "hover", false, true, false },
                          { "pressed", false, true, true },
                          { "lit", true, false, false },
                          { "lit hover", true, true, false } };

struct Row
{
    const char* caption;
    // With flat false and raised false the row is the bezel look.
    bool flat, raised;
    const char* text;
    int width, height;
    juce::Colour led; // transparent: the theme's accent
};

// The editor's sizes: "IN"/"HQ" 82 x 18, the character switch 56 x 16, solo and mute 16 x 14.
const Row kRows[] = {
    { "raised, accent", true, true, "IN", 82, 18, {} },
    { "raised, accent", true, true, "AUTO", 56, 16, {} },
    { "raised, solo", true, true, "S", 16, 14, kSoloYellow },
    { "raised, mute", true, true, "M", 16, 14, kMuteRed },
    { "flat, accent", true, false, "HQ", 82, 18, {} },
    { "flat, mute", true, false, "M", 16, 14, kMuteRed },
    { "bezel, accent", false, false, "HQ", 82, 24, {} },
    { "bezel, solo", false, false, "SOLO", 56, 24, kSoloYellow },
    { "bezel, mute", false, false, "M", 24, 24, kMuteRed },
};

// Sheet metrics: a 90-pixel caption column, 100-pixel state columns, 34-pixel rows and a 22-pixel
// header for the state names.
constexpr int kLabelWidth = 90, kColumnWidth = 100, kRowHeight = 34, kHeader = 22;

void paintSheet (juce::Graphics& g, const quilm::Theme& theme, int width, int height)
{
    quilm::PanelBackground::paintInto (g, { 0.0f, 0.0f, (float) width, (float) height }, theme, 2u, {});

    g.setFont (quilm::FontOptions (9.0f));
    g.setColour (theme.textDim);
    for (int column = 0; column < (int) std::size (kStates); ++column)
        g.drawText (kStates[column].name, kLabelWidth + column * kColumnWidth, 4, kColumnWidth, 14,
                    juce::Justification::centred, false);

    for (int row = 0; row < (int) std::size (kRows); ++row)
    {
        const auto& r = kRows[row];
        const auto top = kHeader + row * kRowHeight;
        g.setFont (quilm::FontOptions (9.0f));
        g.setColour (theme.textDim);
        g.drawText (r.caption, 6, top, kLabelWidth - 6, kRowHeight, juce::Justification::centredLeft, false);

        for (int column = 0; column < (int) std::size (kStates); ++column)
        {
            const auto& s = kStates[column];
            // A new button is made for each cell and styled before it is painted, so no state
            // carries over from the previous cell.
            quilm::BacklitButton button (r.text);
            button.setTheme (theme);
            button.setFlat (r.flat);
            button.setRaised (r.raised);
            if (! r.led.isTransparent())
                button.setLedColour (r.led);
            button.setToggleState (s.toggled, juce::dontSendNotification);
            button.setSize (r.width, r.height);

            // The saved state undoes this cell's origin and clip when it goes out of scope at the
            // end of the iteration.
            const juce::Graphics::ScopedSaveState saved (g);
            // Centres the button in its cell: an 82-wide button sits (100 - 82) / 2 = 9 pixels in
            // from the column's left edge.
            g.setOrigin (kLabelWidth + column * kColumnWidth + (kColumnWidth - r.width) / 2,
                         top + (kRowHeight - r.height) / 2);
            g.reduceClipRegion (button.getLocalBounds()); // as the framework clips a component
            button.paintButton (g, s.highlighted, s.down);
        }
    }
}
} // namespace

void addButtonPictures (PictureBook& book)
{
    const std::pair<const char*, quilm::Theme> themes[] { { "midnight", quilm::Theme::midnight() },
                                                          { "flat-cream", quilm::Theme::flatCream() } };
    // The sheet is 90 + 5 × 100 + 6 = 596 wide and 22 + 9 × 34 + 6 = 334 high.
    const int width = kLabelWidth + (int) std::size (kStates) * kColumnWidth + 6;
    const int height = kHeader + (int) std::size (kRows) * kRowHeight + 6;

    for (const auto& [name, theme] : themes)
    {
        // The lambda captures a copy, so it holds no reference into the local themes array.
        const auto t = theme;
        book.add (juce::String ("buttons-") + name, width, height,
                  [t, width, height] (juce::Graphics& g) { paintSheet (g, t, width, height); },
                  "flat raised, flat and bezel looks; accent and own LED colours (x3)", 3.0f);
    }
}
} // namespace quendle::pictures
