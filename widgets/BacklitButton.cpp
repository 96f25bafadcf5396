/*
 * Draws a toggle button in one of two looks: a flat pill, either raised with a shadow or plain, or
 * a key set in a dark bezel well that glows when lit. paintButton pads the bounds to a face
 * rectangle and sends it to paintFlat or paintBezel by the flat flag. Both paths treat the button
 * as lit while it is toggled on or held down, and colour it with onColour(): the theme's accent
 * until setLedColour picks a fixed colour. Each setter stores its value and repaints, so the next
 * paint uses it.
 */
#include "widgets/BacklitButton.h"

#include "widgets/Detail.h"
#include "widgets/FontOptions.h"
#include "widgets/PathShadow.h"
#include "widgets/Shades.h"

#include <algorithm>

namespace quilm
{
using shades::black;
using shades::isLight;
using shades::roundedRectanglePath;
using shades::white;

namespace
{
// Unlit key colours for the bezel look, picked by whether the theme background is light; a lit key
// blends them with the LED colour.
const juce::Colour kBezelFaceOnLight { 0xff474038 };
const juce::Colour kBezelFaceOnDark { 0xff232830 };
const juce::Colour kBezelUnlitTextOnLight { 0xffcec8ba };

// The bezel is drawn kBezelWidth outside the padded face, so it reaches past the padding into the
// component's edge.
constexpr float kFacePadding = 2.0f;
constexpr float kBezelWidth = 2.2f;
// How far the face moves down while pressed, in pixels, for the raised flat look and for the bezel
// look.
constexpr float kRaisedPressDepth = 0.7f;
constexpr float kBezelPressDepth = 1.0f;

/** Shrinks by the inset on every side without letting the size go below zero. */
juce::Rectangle<float> insetBy (juce::Rectangle<float> r, float inset)
{
    // Example: a width of 3 inset by 2 gives max (0, -1) = 0, so the rectangle is empty and
    // paintButton draws nothing.
    return { r.getX() + inset, r.getY() + inset, std::max (0.0f, r.getWidth() - 2 * inset),
             std::max (0.0f, r.getHeight() - 2 * inset) };
}

} // namespace

BacklitButton::BacklitButton (const juce::String& buttonText) : IgnoresSecondaryButton (buttonText)
{
    // Each click flips the toggle state, which is what keeps the button lit after the mouse is
    // released.
    setClickingTogglesState (true);
    leaveKeyboardToHost (*this);
}

BacklitButton::~BacklitButton() = default;

void BacklitButton::setTheme (const Theme& newTheme)
{
    theme = newTheme;
    repaint();
}

void BacklitButton::setFlat (bool shouldBeFlat)
{
    flat = shouldBeFlat;
    repaint();
}

void BacklitButton::setRaised (bool shouldBeRaised)
{
    raised = shouldBeRaised;
    repaint();
}

void BacklitButton::setLedColour (juce::Colour colour)
{
    ledColour = colour;
    useThemeAccent = false;
    repaint();
}

juce::Colour BacklitButton::onColour() const
{
    // Stays on the theme accent, and follows later setTheme calls, until setLedColour switches it
    // off for good.
    return useThemeAccent ? theme.accent : ledColour;
}

bool BacklitButton::isLit (bool shouldDrawAsDown) const
{
    // Pressing lights the button at once, before the click has flipped the toggle state.
    return getToggleState() || shouldDrawAsDown;
}

juce::Rectangle<float> BacklitButton::faceArea (juce::Rectangle<float> localBounds)
{
    return insetBy (localBounds, kFacePadding);
}

void BacklitButton::paintButton (juce::Graphics& g, bool shouldDrawAsHighlighted, bool shouldDrawAsDown)
{
    // Example: 40 x 20 bounds give a 36 x 16 face at (2, 2).
    const auto r = faceArea (getLocalBounds().toFloat());
    if (r.isEmpty())
        return;

    if (flat)
        paintFlat (g, r, shouldDrawAsHighlighted, shouldDrawAsDown);
    else
        paintBezel (g, r, shouldDrawAsHighlighted, shouldDrawAsDown);
}

void BacklitButton::paintFlat (juce::Graphics& g, juce::Rectangle<float> r, bool shouldDrawAsHighlighted,
                               bool shouldDrawAsDown)
{
    if (r.isEmpty())
        return;

    const bool lit = isLit (shouldDrawAsDown);

    if (raised)
        paintRaisedFace (g, r, lit, shouldDrawAsHighlighted, shouldDrawAsDown);
    else
        paintPlainFace (g, r, lit, shouldDrawAsHighlighted);

    const auto caption = getButtonText();
    if (caption.isEmpty())
        return;

    // The caption stays put while the face sinks.
    g.setColour (lit ? shades::inkOn (onColour()) : (raised ? theme.text : theme.textDim));
    // Example: a face 16 high gives 0.72 * 16 = 11.52, capped to a 10-point font.
    g.setFont (FontOptions (std::min (0.72f * r.getHeight(), 10.0f), juce::Font::bold));
    g.drawText (caption, r, juce::Justification::centred, true);
}

void BacklitButton::paintRaisedFace (juce::Graphics& g, juce::Rectangle<float> r, bool lit,
                                     bool shouldDrawAsHighlighted, bool shouldDrawAsDown)
{
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    // A corner radius of half the height makes the ends fully round.
    const auto c = h * 0.5f;

    // The shadow follows the unpressed outline, so it does not move when the face sinks.
    drawPathShadow (g, juce::DropShadow (black (0.18f), 3, { 0, 1 }), roundedRectanglePath (r, c));

    juce::Colour top, bottom;
    if (lit)
    {
        const auto base = onColour();
        top = base.brighter (0.18f);
        bottom = base.darker (0.13f);
    }
    else
    {
        auto base = theme.background.brighter (0.13f);
        if (shouldDrawAsHighlighted)
            base = base.brighter (0.035f);
        top = base.brighter (0.08f);
        bottom = base.darker (0.05f);
    }

    // The face sinks while pressed; its shading and the highlight above it stay where they are.
    const auto face = r.translated (0.0f, shouldDrawAsDown ? kRaisedPressDepth : 0.0f);
    g.setGradientFill (juce::ColourGradient (top, x, y, bottom, x, y + h, false));
    g.fillRoundedRectangle (face, c);

    g.setColour (white (lit ? 0.42f : 0.48f));
    // The highlight stops 0.72 radii short of each end, so it stays on the straight top edge.
    g.drawLine (x + 0.72f * c, y + 0.8f, x + w - 0.72f * c, y + 0.8f, 0.8f);

    g.setColour (black (lit ? 0.38f : 0.25f));
    g.drawRoundedRectangle (face, c, 0.75f);
}

void BacklitButton::paintPlainFace (juce::Graphics& g, juce::Rectangle<float> r, bool lit,
                                    bool shouldDrawAsHighlighted)
{
    const auto c = r.getHeight() * 0.5f;

    if (lit)
    {
        g.setColour (onColour());
        g.fillRoundedRectangle (r, c);
        return;
    }

    g.setColour (theme.textDim.withAlpha (shouldDrawAsHighlighted ? 0.55f : 0.35f));
    g.drawRoundedRectangle (insetBy (r, 0.6f), c, 1.2f);
}

void BacklitButton::paintBezel (juce::Graphics& g, juce::Rectangle<float> r, bool shouldDrawAsHighlighted,
                                bool shouldDrawAsDown)
{
    const auto h = r.getHeight();
    // Example: a face 16 high gets 0.34 * 16 = 5.44; from about 20.6 high upward the radius holds
    // at 7.
    const auto c = std::min (0.34f * h, 7.0f);
    const bool light = isLight (theme.background);
    const bool lit = isLit (shouldDrawAsDown);
    const auto on = onColour();

    const auto bezel = r.expanded (kBezelWidth);
    g.setColour (black (light ? 0.42f : 0.68f));
    // The well's radius grows by the same width it is expanded by, so its corners stay concentric
    // with the face's.
    g.fillRoundedRectangle (bezel, c + kBezelWidth);
    g.setColour (black (0.55f));
    g.drawRoundedRectangle (bezel.reduced (0.5f), c + 1.8f, 1.2f);
    g.setColour (white (light ? 0.06f : 0.08f));
    g.drawLine (bezel.getX() + c, bezel.getBottom() - 1.0f, bezel.getRight() - c, bezel.getBottom() - 1.0f, 1.0f);

    const auto base = light ? kBezelFaceOnLight : kBezelFaceOnDark;
    auto faceColour = base;
    auto face = r;
    auto topBrightening = 0.16f;

    if (lit)
    {
        // A lit key is mostly the LED colour (55% of the way from the base), brightened; only a
        // lit key moves down when pressed.
        faceColour = base.interpolatedWith (on, 0.55f).brighter (0.15f);
        face = r.translated (0.0f, shouldDrawAsDown ? kBezelPressDepth : 0.0f);
        topBrightening = 0.25f;

        // The glow is far wider than the key: kept inside the bezel, it lights the well around the
        // face instead of a square patch cut off by the button's bounds.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (roundedRectanglePath (bezel, c + kBezelWidth));
        detail::ledGlow (g, face.getCentre(), 0.32f * r.getWidth(), on, 0.55f);
    }

    g.setGradientFill (juce::ColourGradient (faceColour.brighter (topBrightening), face.getX(), face.getY(),
                                             faceColour.darker (0.25f), face.getX(), face.getBottom(), false));
    g.fillRoundedRectangle (face, c);

    if (lit)
    {
        // A radial gradient from the face centre out to its top-left corner, fading the LED colour
        // to transparent, so the middle of the key glows most.
        g.setGradientFill (juce::ColourGradient (on.withAlpha (0.55f), face.getCentre(), on.withAlpha (0.0f),
                                                 face.getTopLeft(), true));
        // Inset by 1.5 with the radius cut by 1 and kept at zero or more, so the glow sits inside
        // the key's outline.
        g.fillRoundedRectangle (face.reduced (1.5f), std::max (0.0f, c - 1.0f));
    }

    // A white sheen on the upper 60% of the key, stronger when lit.
    g.setGradientFill (juce::ColourGradient (white (lit ? 0.22f : 0.12f), face.getX(), face.getY(), white (0.0f),
                                             face.getX(), face.getY() + 0.6f * h, false));
    g.fillRoundedRectangle (face.reduced (1.0f), c);

    g.setColour (black (0.55f));
    g.drawRoundedRectangle (face, c, 1.0f);

    const auto caption = getButtonText();
    if (caption.isNotEmpty())
    {
        // A lit caption is near-white whatever the LED colour, since the key face is darkened
        // toward the bezel base.
        g.setColour (lit ? white (0.92f) : (light ? kBezelUnlitTextOnLight : theme.textDim));
        g.setFont (FontOptions (std::min (0.42f * h, 11.0f), juce::Font::bold));
        g.drawText (caption, face, juce::Justification::centred, true);
    }

    // The hover tint is left off while pressed, so a held key does not brighten.
    if (shouldDrawAsHighlighted && ! shouldDrawAsDown)
    {
        g.setColour (white (0.04f));
        g.fillRoundedRectangle (face, c);
    }
}
} // namespace quilm
