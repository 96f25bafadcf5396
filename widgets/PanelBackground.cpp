/*
 * Paints the panel in three layers over bounds: a vertical gradient from theme.background to
 * theme.backgroundBottom, a brushed texture seeded by seed at strength theme.panelTexture, and a
 * dark line with a highlight below it across the full width at each seam y.
 */
#include "widgets/PanelBackground.h"

#include "widgets/Detail.h"

namespace quilm
{
void PanelBackground::paintInto (juce::Graphics& g, juce::Rectangle<float> bounds, const Theme& theme, unsigned seed,
                                 const std::vector<float>& seamYs)
{
    // Both gradient points share x 0, so the colour changes only with y.
    g.setGradientFill (juce::ColourGradient (theme.background, 0.0f, bounds.getY(), theme.backgroundBottom, 0.0f,
                                             bounds.getBottom(), false));
    g.fillRect (bounds);

    detail::brushedLinear (g, bounds, false, seed, theme.panelTexture);

    const auto left = bounds.getX(), right = bounds.getRight();
    for (const auto s : seamYs)
    {
        // An engraved groove: a dark line with a faint highlight just below it.
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.drawLine (left, s, right, s, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.drawLine (left, s + 1.0f, right, s + 1.0f, 1.0f);
    }
}
} // namespace quilm
