/*
 * Draws the five knob looks and their value arc in the square centred in the given bounds, keeping
 * no state between calls. renderKnob fits the square, clamps the proportion and fills a KnobFrame
 * with side, centre, body radius and pointer angle. It then strokes the value arc if asked, and
 * dispatches on style. The three capped looks share the cap shadows and a pointer drawn by
 * drawCapPointer, and two of them share a ridged skirt. Every pointer is drawn upright in a frame
 * that inPointerFrame rotates to an angle on a 270-degree sweep measured clockwise from straight
 * up.
 */
#include "widgets/KnobRenderer.h"

#include "widgets/Detail.h"

#include <algorithm>
#include <cmath>

namespace quilm
{
namespace knobGeometry
{
    juce::Rectangle<float> square (juce::Rectangle<float> bounds)
    {
        const auto s = std::min (bounds.getWidth(), bounds.getHeight());
        // Bounds of 100 x 60 at the origin give s = 60 and a square at (20, 0).
        return { bounds.getX() + (bounds.getWidth() - s) / 2.0f, bounds.getY() + (bounds.getHeight() - s) / 2.0f, s, s };
    }

    float bodyRadius (float side, bool showValueArc)
    {
        // For side 100: 50 - 3 - 5.5 = 41.5 with the arc, 47 without. The 0.055 ring keeps the
        // body inside arcRadius (47), where the arc is stroked.
        return side / 2.0f - 0.03f * side - (showValueArc ? 0.055f * side : 0.0f);
    }

    float arcRadius (float side) { return side / 2.0f - 0.03f * side; }

    // 0 gives -2.356 rad (-135 degrees), 0.5 gives 0 (straight up), 1 gives +135 degrees.
    float pointerAngle (float proportion) { return sweep * proportion - halfSweep; }

    // Radius 50 gives 45 ridges; radius 20 gives 18, which is raised to the floor of 20.
    int ridgeCount (float radius) { return std::max (20, static_cast<int> (0.9f * radius)); }

    float drawableProportion (float proportion)
    {
        // NaN is tested first because every comparison inside clamp is false for NaN, so clamp
        // would return it unchanged.
        return std::isnan (proportion) ? 0.0f : std::clamp (proportion, 0.0f, 1.0f);
    }
} // namespace knobGeometry

namespace
{
    const juce::Colour black = juce::Colours::black;
    const juce::Colour white = juce::Colours::white;

    // The style's own colours, used when the caller passes none.
    const juce::Colour consoleCapTop { 0xff464642 };
    const juce::Colour consoleCapMid { 0xff393935 };
    const juce::Colour consoleCapBottom { 0xff22221f };
    const juce::Colour consolePointer { 0xffeeeade };
    const juce::Colour darkCapCap { 0xff2b2118 };
    const juce::Colour darkCapPointer { 0xffe8ddc0 };
    const juce::Colour knurledSkirt { 0xff17181c };
    const juce::Colour knurledCap { 0xff26282d };
    const juce::Colour brushedSkirt { 0xff222428 };
    const juce::Colour brushedCap { 0xff9ba1a9 };
    const juce::Colour flatDarkDisc { 0xff2c2b28 };
    const juce::Colour flatDarkPointer { 0xffe8e4d8 };

    /** Where one knob sits: its square, side s, centre, body radius and pointer angle. */
    struct KnobFrame
    {
        juce::Rectangle<float> square;
        float s = 0.0f;
        float cx = 0.0f;
        float cy = 0.0f;
        // Body radius from bodyRadius; it shrinks when the arc is shown, and each look scales its
        // parts from it.
        float r = 0.0f;
        // Radians clockwise from straight up; inPointerFrame rotates by this angle.
        float angle = 0.0f;

        juce::Rectangle<float> discOfRadius (float radius) const
        {
            // The bounding box of a circle of the given radius around the knob's centre, ready for
            // fillEllipse or drawEllipse.
            return { cx - radius, cy - radius, 2.0f * radius, 2.0f * radius };
        }
    };

    void disc (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
    {
        g.setColour (colour);
        g.fillEllipse (area);
    }

    void disc (juce::Graphics& g, juce::Rectangle<float> area, const juce::ColourGradient& gradient)
    {
        g.setGradientFill (gradient);
        g.fillEllipse (area);
    }

    void ring (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float thickness)
    {
        g.setColour (colour);
        g.drawEllipse (area, thickness);
    }

    void roundedBar (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float corner)
    {
        g.setColour (colour);
        g.fillRoundedRectangle (area, corner);
    }

    /** Runs drawPointer with the origin at the knob's centre and straight up turned to its angle. */
    template <typename DrawPointer>
    void inPointerFrame (juce::Graphics& g, const KnobFrame& k, DrawPointer&& drawPointer)
    {
        // Restores the transform when the function returns, so drawing after the pointer is not
        // rotated.
        juce::Graphics::ScopedSaveState save (g);
        // Rotates about (0, 0) first and then moves to the centre, so a bar drawn at negative y
        // points along the angle. Applying the translation first would rotate around the
        // component's origin instead.
        g.addTransform (juce::AffineTransform::rotation (k.angle).translated (k.cx, k.cy));
        drawPointer();
    }

    juce::Path arcPath (float cx, float cy, float radius, float from, float to)
    {
        juce::Path arc;
        // addCentredArc measures angles clockwise from 12 o'clock, the same convention
        // pointerAngle uses, so a proportion maps to the same spot on the arc and on the pointer.
        arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
        return arc;
    }

    void strokeArc (juce::Graphics& g, const juce::Path& arc, juce::Colour colour, float width)
    {
        g.setColour (colour);
        g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    void drawConsole (juce::Graphics& g, const KnobFrame& k, const Theme& theme)
    {
        const auto s = k.s;
        // The console body is 91% of the frame radius, which leaves room for its offset drop
        // shadows.
        const auto r4 = 0.91f * k.r;
        const auto body = k.discOfRadius (r4);

        // Two downward-offset shadows: a wide faint one, then a tighter darker one over it.
        disc (g, body.expanded (0.35f).translated (0.0f, 0.055f * s).expanded (0.07f * s), black.withAlpha (0.135f));
        disc (g, body.expanded (0.35f).translated (0.0f, 0.033f * s).expanded (0.0245f * s), black.withAlpha (0.3f));

        // The diagonal runs from upper left to lower right, with a mid stop at 0.48 taken from the
        // background.
        juce::ColourGradient bodyShade (theme.face.brighter (0.12f), k.cx - 0.5f * r4, k.cy - 0.65f * r4,
                                        theme.faceShadow.darker (0.04f), k.cx + 0.55f * r4, k.cy + 0.7f * r4, false);
        bodyShade.addColour (0.48, theme.background.brighter (0.08f));
        disc (g, body, bodyShade);
        ring (g, body, theme.faceShadow.withAlpha (0.42f), 0.75f);

        // The inset is at least 2 px. c is clamped at 0, so a knob too small for the inset gets an
        // empty cap rather than a negative size. For s = 20 with the arc: r = 8.3, r4 ≈ 7.55,
        // inset = 2, c ≈ 11.1.
        const auto inset = std::max (0.075f * s, 2.0f);
        const auto c = std::max (2.0f * r4 - 2.0f * inset, 0.0f);
        const juce::Rectangle<float> cap (body.getX() + inset, body.getY() + inset, c, c);
        juce::ColourGradient capShade (consoleCapTop, cap.getX(), cap.getY(), consoleCapBottom, cap.getX() + c,
                                       cap.getY() + c, false);
        capShade.addColour (0.4, consoleCapMid);
        disc (g, cap, capShade);
        ring (g, cap, black.withAlpha (0.48f), 0.8f);

        inPointerFrame (g, k, [&] {
            const auto pw = std::max (0.052f * s, 1.4f);
            // The bar starts 0.39c above the centre and is 0.34c long, so it stops 0.05c short of
            // the centre. Its shadow is shifted 0.7 right and 0.8 down.
            const auto y0 = -0.39f * c;
            const auto length = 0.34f * c;
            roundedBar (g, { 0.7f - pw / 2.0f, y0 + 0.8f, pw, length }, black.withAlpha (0.45f), pw / 2.0f);
            roundedBar (g, { -pw / 2.0f, y0, pw, length }, consolePointer, pw / 2.0f);
        });
    }

    void drawCapShadows (juce::Graphics& g, const KnobFrame& k, juce::Rectangle<float> body)
    {
        // The same two-shadow scheme as the console body, sized for the full body radius.
        disc (g, body.translated (0.0f, 0.035f * k.s).expanded (0.045f * k.s), black.withAlpha (0.171f));
        disc (g, body.translated (0.0f, 0.021f * k.s).expanded (0.01575f * k.s), black.withAlpha (0.38f));
    }

    void drawDarkCap (juce::Graphics& g, const KnobFrame& k, juce::Rectangle<float> cap, float rc, const Theme& theme,
                      const juce::Colour* capColour)
    {
        // A null capColour falls back to this style's own cap colour, and the cap gradient derives
        // from it.
        const auto colour = capColour != nullptr ? *capColour : darkCapCap;
        disc (g, cap, juce::ColourGradient (colour.brighter (0.55f), k.cx, cap.getY(), colour.darker (0.35f), k.cx,
                                            cap.getBottom(), false));
        // The first highlight spans the upper 34% of the cap's diameter. The second is reduced and
        // shifted up and left. Both are scaled from theme.gloss.
        detail::specularSpot (g, cap, cap.withHeight (0.34f * 2.0f * rc), -0.5f, theme.gloss * 1.5f);
        detail::specularSpot (g, cap, cap.reduced (0.55f * rc).translated (-0.22f * rc, -0.30f * rc), -0.5f,
                              theme.gloss * 1.2f);
        detail::fresnelRim (g, cap, theme.gloss * 1.1f);
    }

    void drawRidgedSkirt (juce::Graphics& g, const KnobFrame& k, juce::Rectangle<float> body,
                          juce::Rectangle<float> cap, float rc, juce::Colour base)
    {
        disc (g, body, juce::ColourGradient (base.brighter (0.35f), k.cx, body.getY(), base.darker (0.45f), k.cx,
                                             body.getBottom(), false));

        const auto n = knobGeometry::ridgeCount (k.r);
        // The ridges run from just outside the cap to just inside the body's edge, so they show
        // only on the skirt ring.
        const auto rin = rc + 0.5f;
        const auto rout = k.r - 0.5f;
        const auto thickness = std::max (0.055f * k.r, 1.0f);
        for (int i = 0; i < n; ++i)
        {
            const auto t = juce::MathConstants<float>::twoPi * static_cast<float> (i) / static_cast<float> (n);
            // shade is 1 at t ≈ 3.93 rad and 0 at t ≈ 0.79 rad. Even ridges draw light strokes and
            // odd ridges dark ones, each stronger on its own side of the knob.
            const auto shade = 0.5f + 0.5f * std::cos (t + 2.356f);
            g.setColour (i % 2 == 0 ? white.withAlpha (0.04f + 0.1f * shade)
                                    : black.withAlpha (0.1f + 0.12f * (1.0f - shade)));
            const auto sinT = std::sin (t);
            const auto cosT = std::cos (t);
            // A point at angle t is (cx + r sin t, cy - r cos t): t = 0 is straight up and t grows
            // clockwise, matching pointerAngle.
            g.drawLine (k.cx + rin * sinT, k.cy - rin * cosT, k.cx + rout * sinT, k.cy - rout * cosT, thickness);
        }

        ring (g, body.reduced (0.4f), white.withAlpha (0.16f), 0.8f);
        // Two faint dark rings just outside the cap edge separate the cap from the ridges.
        ring (g, cap.expanded (0.02f * k.r), black.withAlpha (0.198f), 1.4f);
        ring (g, cap.expanded (0.02f * k.r).expanded (1.2f), black.withAlpha (0.088f), 1.2f);
    }

    void drawKnurledCap (juce::Graphics& g, const KnobFrame& k, juce::Rectangle<float> cap, float rc,
                         const Theme& theme, const juce::Colour* capColour)
    {
        const auto colour = capColour != nullptr ? *capColour : knurledCap;
        disc (g, cap, juce::ColourGradient (colour.brighter (0.18f), k.cx - 0.4f * rc, k.cy - 0.5f * rc,
                                            colour.darker (0.2f), k.cx + 0.5f * rc, k.cy + 0.7f * rc, true));
        detail::specularSpot (g, cap, cap.withHeight (0.58f * 2.0f * rc), -0.5f, theme.gloss * 0.35f);
        ring (g, cap.reduced (0.6f), white.withAlpha (0.1f), 1.2f);
    }

    void drawBrushedCap (juce::Graphics& g, const KnobFrame& k, juce::Rectangle<float> cap, float rc,
                         const Theme& theme, unsigned int seed, const juce::Colour* capColour)
    {
        // The theme's knobBrightness scales the caller's cap colour as well as the default.
        const auto colour = (capColour != nullptr ? *capColour : brushedCap).withMultipliedBrightness (theme.knobBrightness);
        disc (g, cap, juce::ColourGradient (colour.brighter (0.3f), k.cx - 0.45f * rc, k.cy - 0.55f * rc,
                                            colour.darker (0.28f), k.cx + 0.55f * rc, k.cy + 0.75f * rc, true));
        // The brushing spans 10% to 96% of the cap radius, and the seed is passed through to it.
        detail::brushedRadial (g, { k.cx, k.cy }, 0.1f * rc, 0.96f * rc, seed, theme.knobTexture);
        detail::specularSpot (g, cap, cap.withHeight (0.58f * 2.0f * rc), -0.5f, theme.gloss * 0.9f);
        detail::fresnelRim (g, cap, theme.gloss * 0.8f);
    }

    void drawCapPointer (juce::Graphics& g, const KnobFrame& k, juce::Rectangle<float> cap, float rc,
                         KnobStyle style, const Theme& theme, const juce::Colour* pointerColour)
    {
        ring (g, cap, black.withAlpha (0.4f), 0.9f);

        const auto isDarkCap = style == KnobStyle::DarkCap;
        const auto pw = std::max (0.085f * rc, 1.6f);
        // For rc = 40: pw = 3.4. The DarkCap pointer runs from -36 to -0.8; the others run from
        // -34.4 to -9.6.
        const auto length = (isDarkCap ? 0.88f : 0.62f) * rc;
        const auto y0 = (isDarkCap ? -0.90f : -0.86f) * rc;

        inPointerFrame (g, k, [&] {
            // This look ignores pointerColour and draws a fixed dark groove.
            if (style == KnobStyle::BrushedMetal)
            {
                // A groove cut into the cap, lit along one wall.
                roundedBar (g, { -pw / 2.0f, y0, pw, length }, black.withAlpha (0.55f), 0.4f * pw);
                roundedBar (g, { -0.22f * pw, y0, 0.32f * pw, length }, white.withAlpha (0.3f), 0.16f * pw);
                return;
            }
            // The fallback order is caller colour, then cream for DarkCap, then the theme accent.
            const auto colour = pointerColour != nullptr ? *pointerColour : (isDarkCap ? darkCapPointer : theme.accent);
            roundedBar (g, { -pw / 2.0f + 0.7f, y0 + 0.7f, pw, length }, black.withAlpha (0.35f), 0.4f * pw);
            roundedBar (g, { -pw / 2.0f, y0, pw, length }, colour, 0.4f * pw);
        });
    }

    void drawCappedKnob (juce::Graphics& g, const KnobFrame& k, KnobStyle style, const Theme& theme,
                         unsigned int seed, const juce::Colour* capColour, const juce::Colour* pointerColour)
    {
        const auto body = k.discOfRadius (k.r);
        drawCapShadows (g, k, body);

        // The DarkCap cap nearly fills the body, so no skirt is drawn. The other looks keep 20% of
        // the radius as the ridged ring.
        const auto rc = (style == KnobStyle::DarkCap ? 0.997f : 0.8f) * k.r;
        const auto cap = k.discOfRadius (rc);

        // The final else also serves BrushedMetal, since renderKnob reaches this function only
        // with the three capped styles.
        if (style == KnobStyle::DarkCap)
        {
            drawDarkCap (g, k, cap, rc, theme, capColour);
        }
        else if (style == KnobStyle::KnurledBlack)
        {
            drawRidgedSkirt (g, k, body, cap, rc, knurledSkirt);
            drawKnurledCap (g, k, cap, rc, theme, capColour);
        }
        else
        {
            drawRidgedSkirt (g, k, body, cap, rc, brushedSkirt);
            drawBrushedCap (g, k, cap, rc, theme, seed, capColour);
        }

        // The pointer goes last so that it lies over the cap and its outline ring.
        drawCapPointer (g, k, cap, rc, style, theme, pointerColour);
    }

    void drawFlatDark (juce::Graphics& g, const KnobFrame& k)
    {
        const auto r3 = 0.86f * k.r;
        const auto face = k.discOfRadius (r3);
        disc (g, face, flatDarkDisc);
        ring (g, face, black.withAlpha (0.25f), 1.0f);
        // A 2 px line from the centre out to 82% of the face radius.
        inPointerFrame (g, k, [&] { roundedBar (g, { -1.0f, -0.82f * r3, 2.0f, 0.82f * r3 }, flatDarkPointer, 1.0f); });
    }

    bool isDrawable (juce::Rectangle<float> square)
    {
        // Only the width is checked for size because the square's sides are equal; a NaN or
        // infinite side fails the test.
        return std::isfinite (square.getX()) && std::isfinite (square.getY()) && std::isfinite (square.getWidth())
               && square.getWidth() > 0.0f;
    }
} // namespace

void renderKnobValueArc (juce::Graphics& g, juce::Rectangle<float> bounds, float proportion, const Theme& theme,
                         float arcOrigin, bool flat)
{
    // renderKnob passes a square that is already fitted, and fitting it again leaves it unchanged.
    const auto square = knobGeometry::square (bounds);
    if (! isDrawable (square))
        return;

    const auto p = knobGeometry::drawableProportion (proportion);
    const auto origin = knobGeometry::drawableProportion (arcOrigin);
    const auto s = square.getWidth();
    const auto cx = square.getCentreX();
    const auto cy = square.getCentreY();
    const auto ra = knobGeometry::arcRadius (s);

    // The track always spans the full sweep; the value arc is stroked over it.
    strokeArc (g, arcPath (cx, cy, ra, -knobGeometry::halfSweep, knobGeometry::halfSweep),
               flat ? theme.faceShadow.withAlpha (0.52f) : black.withAlpha (0.35f), (flat ? 0.022f : 0.03f) * s);

    const auto ap = knobGeometry::pointerAngle (p);
    const auto ao = knobGeometry::pointerAngle (origin);
    const auto opaqueAccent = theme.accent.withAlpha (1.0f);

    // A gap of 0.004 of the sweep (about 1 degree) or less counts as no arc. min and max let the
    // arc run clockwise either way: origin 0.5 and p = 0.25 give an arc from -1.18 to 0 rad.
    if (std::abs (p - origin) > 0.004f)
    {
        const auto value = arcPath (cx, cy, ra, std::min (ap, ao), std::max (ap, ao));
        // A wide translucent stroke first as a glow, then a narrow opaque line over it.
        strokeArc (g, value, theme.accent.withAlpha (flat ? 0.12f : 0.28f), (flat ? 0.036f : 0.052f) * s);
        strokeArc (g, value, opaqueAccent, (flat ? 0.02f : 0.024f) * s);
    }
    else if (origin > 0.001f)
    {
        // The value sits on a bipolar knob's origin: mark the origin instead of drawing no arc.
        const auto d = 0.05f * s;
        // A dot centred on the arc at the origin's angle.
        disc (g, { cx + ra * std::sin (ao) - d / 2.0f, cy - ra * std::cos (ao) - d / 2.0f, d, d }, opaqueAccent);
    }
}

void renderKnob (juce::Graphics& g, juce::Rectangle<float> bounds, float proportion, KnobStyle style,
                 const Theme& theme, unsigned int seed, bool showValueArc, const juce::Colour* capColour,
                 const juce::Colour* pointerColour, float arcOrigin)
{
    KnobFrame k;
    k.square = knobGeometry::square (bounds);
    if (! isDrawable (k.square))
        return;

    // Clamped once here, so the arc and the pointer get the same proportion.
    const auto p = knobGeometry::drawableProportion (proportion);
    k.s = k.square.getWidth();
    k.cx = k.square.getCentreX();
    k.cy = k.square.getCentreY();
    k.r = knobGeometry::bodyRadius (k.s, showValueArc);
    k.angle = knobGeometry::pointerAngle (p);

    // Drawn before the body, so the knob covers anything the arc leaves inside its radius. Only
    // the Console look gets the flat strokes.
    if (showValueArc)
        renderKnobValueArc (g, k.square, p, theme, arcOrigin, style == KnobStyle::Console);

    switch (style)
    {
        case KnobStyle::Console:
            drawConsole (g, k, theme);
            break;
        case KnobStyle::FlatDark:
            drawFlatDark (g, k);
            break;
        case KnobStyle::DarkCap:
        case KnobStyle::KnurledBlack:
        case KnobStyle::BrushedMetal:
            drawCappedKnob (g, k, style, theme, seed, capColour, pointerColour);
            break;
        default:
            // Not a look of ours: draw the default one rather than an empty square.
            drawCappedKnob (g, k, KnobStyle::BrushedMetal, theme, seed, capColour, pointerColour);
            break;
    }
}
} // namespace quilm
