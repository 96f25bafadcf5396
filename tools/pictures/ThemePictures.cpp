/*
 * Pictures the panel background and the shared drawing routines in the midnight and flat-cream
 * themes. addThemePictures adds, per theme, a full editor-sized panel and a details sheet that
 * calls each detail routine once, then a 4x crop of the midnight panel. All of them paint through
 * PanelBackground::paintInto, with paintPanel fixing seed 1 and the two seams.
 */
#include "Pictures.h"

#include "widgets/Detail.h"
#include "widgets/FontOptions.h"
#include "widgets/PanelBackground.h"

namespace quendle::pictures
{
namespace
{
// The panel size the pictures use, matching the caption text.
constexpr int kEditorWidth = 620, kEditorHeight = 390;
// Seam positions handed to paintInto; the caption quotes the same two values.
const std::vector<float> kSeams { 44.0f, 330.0f };

void paintPanel (juce::Graphics& g, const quilm::Theme& theme, int width, int height)
{
    quilm::PanelBackground::paintInto (g, juce::Rectangle<int> (width, height).toFloat(), theme, 1u, kSeams);
}

/** Every drawing routine once, on the theme's own panel. */
void paintDetails (juce::Graphics& g, const quilm::Theme& theme)
{
    namespace detail = quilm::detail;
    // Silkscreen is told whether the panel is light, judged by the background's perceived
    // brightness above one half.
    const auto light = theme.background.getPerceivedBrightness() > 0.5f;
    // Fills the whole 320 by 180 picture with seed 3 and no seams.
    quilm::PanelBackground::paintInto (g, { 0.0f, 0.0f, 320.0f, 180.0f }, theme, 3u, {});

    const juce::Rectangle<float> vertical { 10.0f, 10.0f, 60.0f, 70.0f }, horizontal { 80.0f, 10.0f, 60.0f, 70.0f };
    // Two swatches side by side, the first brushed vertically and the second horizontally.
    for (const auto& [area, isVertical] : { std::pair { vertical, true }, std::pair { horizontal, false } })
    {
        g.setColour (theme.face);
        g.fillRect (area);
        detail::brushedLinear (g, area, isVertical, 5u, 1.0f);
    }

    const juce::Point<float> dial { 185.0f, 45.0f };
    g.setColour (theme.face);
    g.fillEllipse (juce::Rectangle<float> (70.0f, 70.0f).withCentre (dial));
    detail::brushedRadial (g, dial, 3.5f, 33.6f, 7u, theme.knobTexture);

    const juce::Rectangle<float> well { 240.0f, 10.0f, 22.0f, 70.0f };
    g.setColour (theme.meterWell);
    g.fillRoundedRectangle (well, 3.0f);
    detail::innerShadow (g, well, 3.0f, 1.0f);

    const juce::Rectangle<float> slot { 275.0f, 10.0f, 8.0f, 70.0f };
    g.setColour (theme.meterWell);
    g.fillRoundedRectangle (slot, 2.0f);
    detail::innerShadow (g, slot, 2.0f, 1.0f);

    const juce::Colour lamps[] { theme.meterNormal, theme.meterWarn, theme.meterHot, theme.accent };
    // Four lamps 30 px apart along y = 120, one per meter colour and the accent.
    for (int i = 0; i < 4; ++i)
        detail::ledGlow (g, { 25.0f + 30.0f * (float) i, 120.0f }, 4.0f, lamps[i], 1.0f);

    const juce::Rectangle<float> cap { 150.0f, 95.0f, 50.0f, 50.0f };
    g.setColour (juce::Colour (0xff2b2118));
    g.fillEllipse (cap);
    // The spot uses the cap's top 17 px and 1.5 times the theme's gloss; the rim uses 1.1 times.
    detail::specularSpot (g, cap, cap.withHeight (17.0f), -0.5f, theme.gloss * 1.5f);
    detail::fresnelRim (g, cap, theme.gloss * 1.1f);

    detail::silkscreen (g, "DRIVE", { 210.0f, 100.0f, 100.0f, 14.0f }, theme, 10.0f, light, juce::Justification::centred);
    detail::silkscreen (g, "IN TRIM", { 210.0f, 120.0f, 100.0f, 14.0f }, theme, 9.0f, light, juce::Justification::centred);
    // Left-justified, unlike the two centred captions above, in the same 100 px box.
    detail::silkscreen (g, "A CAPTION FAR TOO LONG", { 210.0f, 140.0f, 100.0f, 14.0f }, theme, 9.0f, light,
                        juce::Justification::centredLeft);
    g.setColour (theme.textDim);
    g.setFont (quilm::FontOptions (9.0f));
    g.drawText ("plain 9: -12.5 dB", juce::Rectangle<float> (10.0f, 155.0f, 130.0f, 14.0f),
                juce::Justification::centredLeft, true);
}
} // namespace

void addThemePictures (PictureBook& book)
{
    const std::pair<const char*, quilm::Theme> themes[] { { "midnight", quilm::Theme::midnight() },
                                                          { "flat-cream", quilm::Theme::flatCream() } };
    for (const auto& [name, theme] : themes)
    {
        // A copy the paint lambdas capture by value.
        const auto t = theme;
        book.add (juce::String ("panel-") + name, kEditorWidth, kEditorHeight,
                  [t] (juce::Graphics& g) { paintPanel (g, t, kEditorWidth, kEditorHeight); },
                  "PanelBackground 620 x 390, seams at 44 and 330");
        book.add (juce::String ("details-") + name, 320, 180, [t] (juce::Graphics& g) { paintDetails (g, t); },
                  "brushes, inner shadow, LED glow, spot and rim, silkscreen (x3)", 3.0f);
    }

    // The panel is painted at its full 620 by 390 into a 150 by 95 picture, so only its top-left
    // part appears; paintPanel gets the same arguments as for panel-midnight, drawn four times
    // larger.
    book.add ("panel-midnight-texture", 150, 95, [] (juce::Graphics& g)
              { paintPanel (g, quilm::Theme::midnight(), kEditorWidth, kEditorHeight); },
              "midnight panel's top left corner (x4)", 4.0f);
}
} // namespace quendle::pictures
