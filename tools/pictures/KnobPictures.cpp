/*
 * Renders sheets of knobs for every combination of the three themes and five styles into a
 * PictureBook. Each combination gives two pictures: a sheet with one column per entry of kVariants
 * and one row per size, and a strip of five chosen variants at 34 px drawn four times larger.
 * drawKnob is the single path to quilm::renderKnob, turning a Variant into its arguments. Picture
 * names are built from styleName and the theme's name, so they stay within the lower-case, digit
 * and dash names that PictureBook::writeAll accepts.
 */
#include "Pictures.h"

#include "editor/EditorTheme.h"
#include "widgets/KnobRenderer.h"
#include "widgets/PanelBackground.h"
#include "widgets/Theme.h"

#include <optional>
#include <vector>

namespace quendle::pictures
{
namespace
{
    /** One knob in a row of a sheet: where it points, where its arc starts, what it overrides. */
    struct Variant
    {
        // Caption text drawn above the variant's column.
        const char* label;
        // Pointer position from 0 to 1, handed to renderKnob as the value.
        float proportion;
        // Where the value arc starts, on the same 0 to 1 scale; 0.5 centres it for the bipolar
        // entries.
        float origin;
        bool showValueArc;
        bool overrideColours;
    };

    // The bipolar -24..12 entry spans 36 units, so zero sits at 24 / 36 = 0.6667 and +6 at 30 / 36
    // = 0.8333. Positions matter: addZoomedEditorSize picks entries 0, 1, 4, 5 and 8 by index.
    constexpr Variant kVariants[] = {
        { "min", 0.0f, 0.0f, true, false },          { "mid", 0.5f, 0.0f, true, false },
        { "max", 1.0f, 0.0f, true, false },          { "bipolar min", 0.0f, 0.5f, true, false },
        { "bipolar 0", 0.5f, 0.5f, true, false },    { "bipolar max", 1.0f, 0.5f, true, false },
        { "bipolar -24..12 +6", 0.8333f, 0.6667f, true, false },
        { "no arc", 0.3f, 0.0f, false, false },      { "overrides", 0.7f, 0.0f, true, true },
    };

    const juce::Colour kCapOverride { 0xff8a3a2c };     // a red cap
    const juce::Colour kPointerOverride { 0xfff2c94c }; // a yellow pointer

    struct NamedTheme
    {
        const char* name;
        quilm::Theme theme;
    };

    // Maps an enumerator to the dash-separated word used in picture names and captions; a value
    // outside the five cases gets "unknown".
    const char* styleName (quilm::KnobStyle style)
    {
        switch (style)
        {
            case quilm::KnobStyle::BrushedMetal: return "brushed-metal";
            case quilm::KnobStyle::DarkCap: return "dark-cap";
            case quilm::KnobStyle::KnurledBlack: return "knurled-black";
            case quilm::KnobStyle::FlatDark: return "flat-dark";
            case quilm::KnobStyle::Console: return "console";
        }
        return "unknown";
    }

    void drawKnob (juce::Graphics& g, juce::Rectangle<float> cell, quilm::KnobStyle style, const quilm::Theme& theme,
                   const Variant& variant, unsigned int seed)
    {
        // Colour overrides go in as pointers: both point at the fixed cap and pointer colours when
        // the variant asks for overrides, and both are null otherwise.
        quilm::renderKnob (g, cell, variant.proportion, style, theme, seed, variant.showValueArc,
                           variant.overrideColours ? &kCapOverride : nullptr,
                           variant.overrideColours ? &kPointerOverride : nullptr, variant.origin);
    }

    /** Every variant in a row, one row per knob size, on the theme's panel with captions. */
    void addStyleSheet (PictureBook& book, quilm::KnobStyle style, const NamedTheme& named)
    {
        // Rows from top to bottom; the widest, 120, sets the column width below.
        const std::vector<int> sizes { 30, 34, 60, 120 };
        constexpr int pad = 14;
        constexpr int captionHeight = 12;
        // 120 + 14 = 134 px per column, so the largest knob fits with its padding.
        constexpr int column = 120 + pad;
        const auto numVariants = (int) std::size (kVariants);
        // Nine variants give 14 + 9 * 134 = 1220 px.
        const auto width = pad + numVariants * column;
        // Caption strip plus one padded row per size: 26 + 44 + 48 + 74 + 134 = 326 px.
        auto height = pad + captionHeight;
        for (auto size : sizes)
            height += size + pad;

        book.add (
            juce::String ("knob-") + styleName (style) + "-" + named.name, width, height,
            [=] (juce::Graphics& g) {
                const auto& theme = named.theme;
                quilm::PanelBackground::paintInto (g, { 0.0f, 0.0f, (float) width, (float) height }, theme, 5u, {});
                g.setColour (theme.textDim);
                g.setFont (juce::Font (10.0f));
                // Each caption is centred in its column's 120 px, half the padding below the top
                // edge.
                for (int v = 0; v < numVariants; ++v)
                    g.drawText (kVariants[v].label, pad + v * column, pad / 2, column - pad, captionHeight,
                                juce::Justification::centred);

                auto y = pad + captionHeight;
                for (auto size : sizes)
                {
                    for (int v = 0; v < numVariants; ++v)
                    {
                        // Centres the knob in its column: a 30 px knob sits (134 - 14 - 30) / 2 =
                        // 45 px into it.
                        const auto x = pad + v * column + (column - pad - size) / 2;
                        // The seed depends only on the column, so one variant keeps the same
                        // texture at every size.
                        drawKnob (g, juce::Rectangle<int> (x, y, size, size).toFloat(), style, theme, kVariants[v],
                                  (unsigned int) (1 + v));
                    }
                    y += size + pad;
                }
            },
            juce::String (styleName (style)) + " in " + named.name + " at 30, 34, 60 and 120 px");
    }

    /** The editor's sizes, four times larger in pixels, to judge the detail a user sees on a
        high-density screen. */
    void addZoomedEditorSize (PictureBook& book, quilm::KnobStyle style, const NamedTheme& named)
    {
        constexpr int size = 34;
        constexpr int pad = 8;
        // Indices into kVariants: min, mid, bipolar 0, bipolar max and overrides.
        const int shown[] = { 0, 1, 4, 5, 8 };
        // Five 34 px knobs with 8 px gaps: 8 + 5 * 42 = 218 by 50, rendered at 4x as 872 by 200
        // pixels.
        const auto width = pad + (int) std::size (shown) * (size + pad);
        const auto height = size + 2 * pad;
        book.add (
            juce::String ("knob-") + styleName (style) + "-" + named.name + "-34px-x4", width, height,
            [=] (juce::Graphics& g) {
                quilm::PanelBackground::paintInto (g, { 0.0f, 0.0f, (float) width, (float) height }, named.theme, 5u, {});
                auto x = pad;
                for (auto v : shown)
                {
                    // All five share seed 1, unlike the sheet's per-column seeds.
                    drawKnob (g, juce::Rectangle<int> (x, pad, size, size).toFloat(), style, named.theme, kVariants[v], 1u);
                    x += size + pad;
                }
            },
            juce::String (styleName (style)) + " at 34 px, shown 4x", 4.0f);
    }
} // namespace

void addKnobPictures (PictureBook& book)
{
    // Three themes times five styles times two pictures each make thirty pictures.
    const NamedTheme themes[] = { { "flat-cream", quilm::Theme::flatCream() },
                                  { "midnight", quilm::Theme::midnight() },
                                  { "editor", makeEditorTheme() } };
    const quilm::KnobStyle styles[] = { quilm::KnobStyle::BrushedMetal, quilm::KnobStyle::DarkCap,
                                        quilm::KnobStyle::KnurledBlack, quilm::KnobStyle::FlatDark,
                                        quilm::KnobStyle::Console };
    for (const auto& named : themes)
        for (auto style : styles)
        {
            addStyleSheet (book, style, named);
            addZoomedEditorSize (book, style, named);
        }
}
} // namespace quendle::pictures
