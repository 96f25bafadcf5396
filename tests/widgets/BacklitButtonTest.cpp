/*
 * Tests BacklitButton by recording its painting into a graphics context that logs draw ops, then
 * finding those ops by shape, colour and order. The button is drawn either as a bezel key with a
 * glow when lit, or as a flat face that is raised with a shadow and highlight or left as a plain
 * pill. SizedButton builds a sized, visible button and paints it three ways. paint goes through
 * the component itself, so the button's own toggle and mouse state apply. paintFlat and
 * paintButton take highlighted and down as arguments and bypass that mouse state. MouseGesture and
 * click drive real presses to check toggling and the onClick count.
 */
#include "widgets/BacklitButton.h"
#include "widgets/Shades.h"

#include "support/DrawingQueries.h"
#include "support/MouseEvents.h"
#include "support/RecordingGraphicsContext.h"

#include <gtest/gtest.h>

using namespace quendle::testing;
using quilm::BacklitButton;
using quilm::Theme;
using quilm::shades::black;
using quilm::shades::white;

namespace
{
// Own LED colours that replace the theme accent. The caption tests rely on the first counting as
// dark and the second as bright.
const juce::Colour kMuteRed { 0xffc0392b };
const juce::Colour kSoloYellow { 0xffd9a30f };

/** A button at a size the editor gives its buttons: 56 x 16 (the character switch) unless told. */
struct SizedButton
{
    // Style and size are set before any paint, because every paint helper reads the current local
    // bounds.
    explicit SizedButton (const juce::String& text, bool flat, bool raised, int width = 56, int height = 16)
        : button (text)
    {
        button.setFlat (flat);
        button.setRaised (raised);
        button.setSize (width, height);
        button.setVisible (true);
    }

    // Paints through the component, so toggle and down state come from the button itself.
    Ops paint() { return recordPaint (button); }
    // Forces the highlighted and down states and passes the same face rectangle that face()
    // computes, so the tests can compare against that face.
    Ops paintFlat (bool highlighted, bool down)
    {
        return recordDrawing (button.getLocalBounds(), [this, highlighted, down] (juce::Graphics& g)
                              { button.paintFlat (g, face(), highlighted, down); });
    }
    // Like paintFlat but through paintButton, which also covers the bezel style.
    Ops paintButton (bool highlighted, bool down)
    {
        return recordDrawing (button.getLocalBounds(), [this, highlighted, down] (juce::Graphics& g)
                              { button.paintButton (g, highlighted, down); });
    }

    // The face inside the local bounds: 56 x 16 gives (2, 2, 52, 12), and 16 x 14 gives (2, 2, 12,
    // 10).
    juce::Rectangle<float> face() const { return BacklitButton::faceArea (button.getLocalBounds().toFloat()); }

    BacklitButton button;
};

/** The first colour of the gradient a fill uses, or its plain colour. */
juce::Colour startColour (const RecordedOp& op)
{
    // Lets a gradient fill be compared by its first stop, the same way a plain fill is compared by
    // its colour.
    return op.hasGradient() ? op.fill.gradient->getColour (0) : op.colour;
}

// Index of the first op with the same kind, path and colour, used to check draw order. A second,
// identical op cannot be told apart from the first. When nothing matches, the result is
// ops.size(), which sorts after every op that was found.
size_t positionOf (const Ops& ops, const RecordedOp& wanted)
{
    for (size_t i = 0; i < ops.size(); ++i)
        if (ops[i].kind == wanted.kind && ops[i].path == wanted.path && ops[i].colour == wanted.colour)
            return i;
    return ops.size();
}
} // namespace

// A new button defaults to a toggling bezel key that is off and follows the midnight theme accent.
// The default constructor leaves the caption empty.
TEST (BacklitButton, DefaultsAreABezelKeyInTheMidnightAccentThatTogglesOnClick)
{
    BacklitButton button ("HQ");
    EXPECT_EQ (button.getButtonText(), "HQ");
    EXPECT_TRUE (button.getClickingTogglesState());
    EXPECT_FALSE (button.getToggleState());
    EXPECT_TRUE (button.usesThemeAccent());
    // The stored LED colour reads white even though the accent is in use, so onColour comes from
    // the theme accent, not from getLedColour.
    EXPECT_EQ (button.getLedColour(), juce::Colours::white);
    EXPECT_FALSE (button.isFlat());
    EXPECT_FALSE (button.isRaised());
    EXPECT_EQ (button.getTheme().accent, Theme::midnight().accent);
    EXPECT_EQ (button.onColour(), Theme::midnight().accent);
    EXPECT_EQ (BacklitButton().getButtonText(), "");
}

// setLedColour pins onColour to that colour. A later setTheme changes only buttons still on the
// accent, and the painted face follows the same rule.
TEST (BacklitButton, LedColourReplacesTheAccentAndLaterThemesOnlyMoveAccentButtons)
{
    BacklitButton accentButton ("IN"), ownColourButton ("M");
    ownColourButton.setLedColour (kMuteRed);
    EXPECT_FALSE (ownColourButton.usesThemeAccent());
    EXPECT_EQ (ownColourButton.onColour(), kMuteRed);

    auto theme = Theme::flatCream();
    theme.accent = juce::Colour (0xff599a62);
    accentButton.setTheme (theme);
    ownColourButton.setTheme (theme);
    EXPECT_EQ (accentButton.onColour(), juce::Colour (0xff599a62));
    EXPECT_EQ (ownColourButton.onColour(), kMuteRed);

    // And the painted face follows.
    for (auto* b : { &accentButton, &ownColourButton })
    {
        // A lit, flat 16 x 14 button fills its face with the on colour, found below as a rounded
        // fill with corner 5. at (0) fails the test if that fill is missing.
        b->setFlat (true);
        b->setSize (16, 14);
        b->setToggleState (true, juce::dontSendNotification);
    }
    const auto face = BacklitButton::faceArea ({ 0, 0, 16, 14 });
    EXPECT_EQ (roundedFills (recordPaint (accentButton), face, 5.0f).at (0).colour, juce::Colour (0xff599a62));
    EXPECT_EQ (roundedFills (recordPaint (ownColourButton), face, 5.0f).at (0).colour, kMuteRed);
}

// An LED colour and the caption colour expected while that LED is lit.
struct TextColourCase
{
    juce::Colour led;
    juce::Colour expectedText;
};

TEST (BacklitButton, LitCaptionIsDarkOnBrightColoursAndWhiteOnDarkOnes)
{
    // Two dark and two bright LEDs, so each lit caption must flip between white and the dark
    // caption colour.
    const TextColourCase cases[] = { { kMuteRed, juce::Colours::white },               // brightness about 0.42
                                     { kSoloYellow, juce::Colour (0xff26241e) },       // about 0.68
                                     { juce::Colour (0xff4a7a8c), juce::Colours::white },
                                     { juce::Colour (0xffb3b4b1), juce::Colour (0xff26241e) } };

    // The caption rule must hold on both the raised face and the plain pill.
    for (const auto raised : { true, false })
    {
        for (const auto& c : cases)
        {
            SizedButton sized ("S", true, raised);
            sized.button.setLedColour (c.led);
            sized.button.setToggleState (true, juce::dontSendNotification);
            const auto runs = textRuns (sized.paint());
            ASSERT_EQ (runs.size(), 1u);
            EXPECT_EQ (runs[0].colour, c.expectedText) << c.led.toString() << " raised " << raised;
            EXPECT_TRUE (runs[0].font.isBold());
            EXPECT_FLOAT_EQ (runs[0].font.getHeight(), 8.64f); // 0.72 of the 12 px face
        }
    }
}

// An unlit caption uses theme.text on a raised face and theme.textDim on a plain one. An 82 x 18
// button gives a 14 px face, whose font is capped at 10, and the caption is centred on x 41, half
// of 82.
TEST (BacklitButton, UnlitCaptionIsTheTextColourWhenRaisedAndDimWhenNot)
{
    const auto theme = Theme::flatCream();
    for (const auto raised : { true, false })
    {
        SizedButton sized ("AUTO", true, raised, 82, 18);
        sized.button.setTheme (theme);
        const auto runs = textRuns (sized.paint());
        ASSERT_EQ (runs.size(), 1u);
        EXPECT_EQ (runs[0].text, "AUTO");
        EXPECT_EQ (runs[0].colour, raised ? theme.text : theme.textDim);
        EXPECT_FLOAT_EQ (runs[0].font.getHeight(), 10.0f); // capped at 10 on a 14 px face
        EXPECT_NEAR (runs[0].bounds.getCentreX(), 41.0f, 0.6f);
    }
}

// Holding the button down lights the caption before the toggle changes. Release toggles the button
// and fires onClick once, and a second click turns it off again.
TEST (BacklitButton, HeldDownItLightsAndOnReleaseItToggles)
{
    for (const auto flat : { true, false })
    {
        SCOPED_TRACE (flat ? "flat" : "bezel");
        SizedButton sized ("IN", flat, true);
        auto& button = sized.button;
        const auto lit = button.onColour();
        int clicks = 0;
        button.onClick = [&clicks] { ++clicks; };

        // True when there is exactly one caption run and its colour is neither unlit colour,
        // meaning the lit caption was drawn.
        const auto litText = [&sized]
        {
            const auto runs = textRuns (sized.paint());
            return runs.size() == 1 && runs[0].colour != sized.button.getTheme().textDim
                   && runs[0].colour != sized.button.getTheme().text;
        };
        EXPECT_FALSE (litText());

        {
            // (28, 8) is the centre of the 56 x 16 button. The gesture is released explicitly
            // before it leaves the scope.
            MouseGesture press (button, { 28.0f, 8.0f });
            EXPECT_TRUE (button.isDown());
            EXPECT_FALSE (button.getToggleState());
            EXPECT_TRUE (litText());
            if (flat)
            {
                // The held flat face is raised (raised is true for every button in this loop), so
                // it is found 0.7 px lower. Its top stop is the lit colour brightened by 0.18, the
                // same top stop a lit raised face has.
                EXPECT_EQ (startColour (roundedFills (sized.paint(), sized.face().translated (0.0f, 0.7f), 6.0f).at (0)),
                           lit.brighter (0.18f));
            }
            press.release();
        }
        EXPECT_TRUE (button.getToggleState());
        EXPECT_EQ (clicks, 1);
        EXPECT_TRUE (litText());

        // (10, 8) is off centre but still inside the button, so it still counts as a click.
        click (button, { 10.0f, 8.0f });
        EXPECT_FALSE (button.getToggleState());
        EXPECT_EQ (clicks, 2);
        EXPECT_FALSE (litText());
    }
}

// Right-button presses, drags and double presses never set the down state, toggle or fire onClick.
// A following left click still toggles, which shows the right presses left no held state behind.
TEST (BacklitButton, TheSecondaryButtonNeitherLightsNorTogglesIt)
{
    for (const auto initiallyOn : { false, true })
    {
        SCOPED_TRACE (initiallyOn ? "on" : "off");
        SizedButton sized ("M", true, true);
        auto& button = sized.button;
        button.setToggleState (initiallyOn, juce::dontSendNotification);
        int clicks = 0;
        button.onClick = [&clicks] { ++clicks; };

        {
            MouseGesture press (button, { 28.0f, 8.0f }, 1, kRightButton);
            EXPECT_FALSE (button.isDown());
            press.dragTo ({ 30.0f, 9.0f });
            EXPECT_FALSE (button.isDown());
        }
        // A temporary gesture with click count 2 and the right button, released at once.
        MouseGesture (button, { 28.0f, 8.0f }, 2, kRightButton).release();
        EXPECT_EQ (button.getToggleState(), initiallyOn);
        EXPECT_EQ (clicks, 0);

        click (button, { 28.0f, 8.0f });
        EXPECT_EQ (button.getToggleState(), ! initiallyOn);
    }
}

// While pressed, a lit raised face and its outline move down 0.7 px. The gradient end points, the
// top highlight line and the caption origin stay where the unpressed face has them.
TEST (BacklitButton, RaisedFaceSinksWhilePressedButItsHighlightAndCaptionStay)
{
    SizedButton sized ("FAST", true, true);
    sized.button.setToggleState (true, juce::dontSendNotification);
    const auto r = sized.face(); // (2, 2, 52, 12)
    // The corner is half the 12 px face height.
    const auto c = 6.0f;

    const auto up = sized.paintFlat (false, false);
    const auto down = sized.paintFlat (false, true);

    EXPECT_EQ (roundedFills (up, r, c).size(), 1u);
    EXPECT_EQ (roundedFills (down, r.translated (0.0f, 0.7f), c).size(), 1u);
    // No fill remains at the unmoved position, so the face really moved rather than being drawn
    // twice.
    EXPECT_TRUE (roundedFills (down, r, c).empty());
    EXPECT_EQ (roundedOutlines (down, r.translated (0.0f, 0.7f), c, 0.75f).size(), 1u);

    // The shading stays put too: the gradient runs over the unmoved face.
    const auto face = roundedFills (down, r.translated (0.0f, 0.7f), c).at (0);
    EXPECT_EQ (face.fill.gradient->point1, r.getTopLeft());
    EXPECT_EQ (face.fill.gradient->point2, r.getBottomLeft());

    // The highlight runs 0.72 * c in from each end, 0.8 below the top, and is 0.8 thick. For (2,
    // 2, 52, 12) with c 6, it goes from x 6.32 to x 49.68 at y 2.8.
    const auto highlight = linePath ({ r.getX() + 0.72f * c, r.getY() + 0.8f, r.getRight() - 0.72f * c, r.getY() + 0.8f }, 0.8f);
    EXPECT_EQ (fillsOf (up, highlight).size(), 1u);
    EXPECT_EQ (fillsOf (down, highlight).size(), 1u);

    const auto upText = textRuns (up), downText = textRuns (down);
    ASSERT_EQ (upText.size(), 1u);
    ASSERT_EQ (downText.size(), 1u);
    EXPECT_EQ (downText[0].origin, upText[0].origin);
}

// A raised face is drawn as a shadow masked by an image alpha clip, then the face gradient, the
// highlight, the outline and the caption, in that order. The highlight and outline alphas differ
// between lit and unlit faces.
TEST (BacklitButton, RaisedFaceDrawsShadowFaceHighlightOutlineAndCaptionInOrder)
{
    struct Case
    {
        bool lit, highlighted;
        float highlightAlpha, outlineAlpha;
    };
    // Cases are lit, unlit, and unlit hovered. Hover changes the face colour but neither alpha.
    const Case cases[] = { { true, false, 0.42f, 0.38f }, { false, false, 0.48f, 0.25f }, { false, true, 0.48f, 0.25f } };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (testing::Message() << "lit " << k.lit << " highlighted " << k.highlighted);
        SizedButton sized ("S", true, true, 16, 14);
        sized.button.setLedColour (kSoloYellow);
        sized.button.setToggleState (k.lit, juce::dontSendNotification);
        const auto ops = sized.paintFlat (k.highlighted, false);
        const auto drawn = drawingsOf (ops);
        const auto r = sized.face(); // (2, 2, 12, 10)
        const auto c = 5.0f;

        const auto shadowMask = ofKind (ops, OpKind::clipToImageAlpha);
        ASSERT_EQ (shadowMask.size(), 1u);
        // The shadow is centred about 1 px below the face, within 1 px.
        EXPECT_NEAR (shadowMask[0].userBounds().getCentreY(), r.getCentreY() + 1.0f, 1.0f);

        const auto face = roundedFills (ops, r, c);
        ASSERT_EQ (face.size(), 1u);
        // An unlit face starts from the background brightened by 0.13, a further 0.035 when
        // hovered. A lit face takes its stops from the LED colour instead.
        auto base = sized.button.getTheme().background.brighter (0.13f);
        if (k.highlighted)
            base = base.brighter (0.035f);
        const auto top = k.lit ? kSoloYellow.brighter (0.18f) : base.brighter (0.08f);
        const auto bottom = k.lit ? kSoloYellow.darker (0.13f) : base.darker (0.05f);
        EXPECT_EQ (face[0].fill.gradient->getColour (0), top);
        EXPECT_EQ (face[0].fill.gradient->getColour (1), bottom);

        // 3.6 is 0.72 * 5 and 2.8 is the face top 2 plus 0.8, matching the highlight rule shown in
        // the previous test.
        const auto highlight = lineFills (ops, { r.getX() + 3.6f, 2.8f, r.getRight() - 3.6f, 2.8f }, 0.8f);
        ASSERT_EQ (highlight.size(), 1u);
        EXPECT_EQ (highlight[0].colour, white (k.highlightAlpha));
        const auto outline = roundedOutlines (ops, r, c, 0.75f);
        ASSERT_EQ (outline.size(), 1u);
        EXPECT_EQ (outline[0].colour, black (k.outlineAlpha));

        const auto runs = textRuns (drawn);
        ASSERT_EQ (runs.size(), 1u);
        // is_sorted accepts only a non-decreasing order. Any op that was not found would get
        // ops.size() and have to come last.
        const auto order = { positionOf (ops, shadowMask[0]), positionOf (ops, face[0]), positionOf (ops, highlight[0]),
                             positionOf (ops, outline[0]), positionOf (ops, drawn[runs[0].opIndices.front()]) };
        EXPECT_TRUE (std::is_sorted (order.begin(), order.end()));
    }
}

// The plain pill is unlit as an outline only: inset 0.6, stroke 1.2, textDim at 0.35 alpha, or
// 0.55 when hovered. It has no fill and no shadow. Pressed, it fills with the LED colour in place
// and the caption turns white.
TEST (BacklitButton, FlatPillIsFilledWhenLitAndOnlyOutlinedWhenNot)
{
    SizedButton sized ("M", true, false, 16, 14);
    sized.button.setLedColour (kMuteRed);
    const auto r = sized.face();
    const auto& theme = sized.button.getTheme();

    const auto unlit = sized.paintFlat (false, false);
    const auto outline = roundedOutlines (unlit, r.reduced (0.6f), 5.0f, 1.2f);
    ASSERT_EQ (outline.size(), 1u);
    EXPECT_EQ (outline[0].colour, theme.textDim.withAlpha (0.35f));
    EXPECT_TRUE (roundedFills (unlit, r, 5.0f).empty());
    EXPECT_TRUE (ofKind (unlit, OpKind::clipToImageAlpha).empty());

    const auto hovered = roundedOutlines (sized.paintFlat (true, false), r.reduced (0.6f), 5.0f, 1.2f);
    ASSERT_EQ (hovered.size(), 1u);
    EXPECT_EQ (hovered[0].colour, theme.textDim.withAlpha (0.55f));

    // Pressed lights it in place: the plain pill does not sink.
    const auto pressed = sized.paintFlat (false, true);
    const auto fill = roundedFills (pressed, r, 5.0f);
    ASSERT_EQ (fill.size(), 1u);
    EXPECT_EQ (fill[0].colour, kMuteRed);
    EXPECT_EQ (textRuns (pressed).at (0).colour, juce::Colours::white);
}

// An unlit bezel key shows a black bezel whose alpha depends on the panel, two dark outlines, a
// faint white line along the bottom, a face gradient around a per-theme base, a white gloss and a
// dim caption. There is no glow.
TEST (BacklitButton, BezelKeyUnlitOnDarkAndLightPanels)
{
    struct Case
    {
        Theme theme;
        float bezelAlpha, lineAlpha;
        juce::Colour base, text;
    };
    const Case cases[] = { { Theme::midnight(), 0.68f, 0.08f, juce::Colour (0xff232830), Theme::midnight().textDim },
                           { Theme::flatCream(), 0.42f, 0.06f, juce::Colour (0xff474038), juce::Colour (0xffcec8ba) } };

    for (const auto& k : cases)
    {
        SizedButton sized ("HQ", false, false, 82, 18);
        sized.button.setTheme (k.theme);
        const auto ops = sized.paint();
        const auto r = sized.face(); // (2, 2, 78, 14)
        // The corner is 0.34 of the 14 px face height, 4.76. The bezel extends 2.2 past the face
        // on every side and its corner grows by the same amount.
        const auto c = 0.34f * 14.0f;
        const auto bezel = r.expanded (2.2f);

        const auto bezelFill = roundedFills (ops, bezel, c + 2.2f);
        ASSERT_EQ (bezelFill.size(), 1u);
        EXPECT_EQ (bezelFill[0].colour, black (k.bezelAlpha));
        EXPECT_EQ (roundedOutlines (ops, bezel.reduced (0.5f), c + 1.8f, 1.2f).at (0).colour, black (0.55f));
        // The line sits 1 px above the bezel bottom and is inset by the corner at each end.
        const auto line = lineFills (ops, { bezel.getX() + c, bezel.getBottom() - 1.0f, bezel.getRight() - c,
                                                bezel.getBottom() - 1.0f }, 1.0f);
        ASSERT_EQ (line.size(), 1u);
        EXPECT_EQ (line[0].colour, white (k.lineAlpha));

        const auto face = roundedFills (ops, r, c);
        ASSERT_EQ (face.size(), 1u);
        EXPECT_EQ (face[0].fill.gradient->getColour (0), k.base.brighter (0.16f));
        EXPECT_EQ (face[0].fill.gradient->getColour (1), k.base.darker (0.25f));

        const auto gloss = roundedFills (ops, r.reduced (1.0f), c);
        ASSERT_EQ (gloss.size(), 1u);
        EXPECT_EQ (gloss[0].fill.gradient->getColour (0), white (0.12f));
        // The gloss fades out 0.6 of the face height below the top: 2 + 8.4 = 10.4.
        EXPECT_EQ (gloss[0].fill.gradient->point2.y, r.getY() + 0.6f * 14.0f);
        EXPECT_EQ (roundedOutlines (ops, r, c, 1.0f).at (0).colour, black (0.55f));

        const auto runs = textRuns (ops);
        ASSERT_EQ (runs.size(), 1u);
        EXPECT_EQ (runs[0].colour, k.text);
        // 0.42 of the 14 px face gives a caption about 5.9 px high.
        EXPECT_FLOAT_EQ (runs[0].font.getHeight(), 0.42f * 14.0f);

        // No glow while unlit.
        EXPECT_TRUE (filterOps (drawingsOf (ops), [&] (const RecordedOp& op)
                                { return op.fill.isColour() && op.colour.withAlpha (1.0f) == sized.button.onColour(); })
                         .empty());
    }
}

// A lit bezel key draws four glow discs clipped to the bezel, a face tinted toward the on colour,
// a radial backlight, a gloss and a near-white caption. Pressing moves the face, glow and caption
// down 1 px.
TEST (BacklitButton, LitBezelKeyGlowsBehindATintedFaceThatSinksWhenPressed)
{
    SizedButton sized ("IN", false, false, 82, 18);
    sized.button.setToggleState (true, juce::dontSendNotification);
    const auto on = sized.button.onColour();
    const auto r = sized.face();
    const auto c = 0.34f * 14.0f;

    for (const auto down : { false, true })
    {
        SCOPED_TRACE (down ? "down" : "up");
        const auto ops = sized.paintButton (false, down);
        // The face drops 1 px while down.
        const auto face = r.translated (0.0f, down ? 1.0f : 0.0f);

        // The glow's four discs in the lit colour, largest and faintest first, all before the face.
        const auto glow = filterOps (drawingsOf (ops), [&] (const RecordedOp& op)
                                     { return op.fill.isColour() && op.colour.withAlpha (1.0f) == on; });
        // Only the first four lit-colour fills are the discs checked here. Later fills in that
        // colour are allowed.
        ASSERT_GE (glow.size(), 4u);
        const float alphas[] = { 0.04f, 0.09f, 0.2f, 0.5f };
        const float diameters[] = { 8.0f, 5.6f, 3.6f, 2.0f };
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ (glow[i].colour, on.withAlpha (alphas[i] * 0.55f));
            // Disc diameters scale with 0.32 of the 78 px face width. The first is 8 * 0.32 * 78 =
            // 199.68 px across, far wider than the button, which is why the clip must come before
            // the glow.
            EXPECT_TRUE (fillsPath (glow[i], ellipsePath (juce::Rectangle<float> (diameters[i] * 0.32f * 78.0f,
                                                                                   diameters[i] * 0.32f * 78.0f)
                                                              .withCentre (face.getCentre()))));
        }

        // Kept inside the bezel.
        const auto clips = ofKind (ops, OpKind::clipToPath);
        ASSERT_EQ (clips.size(), 1u);
        EXPECT_TRUE (samePath (clips[0].userPath(), roundedRectPath (r.expanded (2.2f), c + 2.2f)));
        EXPECT_LT (positionOf (ops, clips[0]), positionOf (ops, glow[0]));

        const auto faceFill = roundedFills (ops, face, c);
        ASSERT_EQ (faceFill.size(), 1u);
        // The tint starts from the same base as the unlit midnight key, moves 55 % toward the on
        // colour and is brightened by 0.15.
        const auto tinted = juce::Colour (0xff232830).interpolatedWith (on, 0.55f).brighter (0.15f);
        EXPECT_EQ (faceFill[0].fill.gradient->getColour (0), tinted.brighter (0.25f));
        EXPECT_EQ (faceFill[0].fill.gradient->getColour (1), tinted.darker (0.25f));
        EXPECT_LT (positionOf (ops, glow[3]), positionOf (ops, faceFill[0]));

        const auto backlight = roundedFills (ops, face.reduced (1.5f), c - 1.0f);
        ASSERT_EQ (backlight.size(), 1u);
        EXPECT_TRUE (backlight[0].fill.gradient->isRadial);
        EXPECT_EQ (backlight[0].fill.gradient->getColour (0), on.withAlpha (0.55f));
        // The radial backlight reaches from its centre out to the face's top-left corner.
        EXPECT_EQ (backlight[0].fill.gradient->point2, face.getTopLeft());

        EXPECT_EQ (roundedFills (ops, face.reduced (1.0f), c).at (0).fill.gradient->getColour (0), white (0.22f));

        const auto runs = textRuns (ops);
        ASSERT_EQ (runs.size(), 1u);
        EXPECT_EQ (runs[0].colour, white (0.92f));
        EXPECT_NEAR (runs[0].bounds.getCentreY(), face.getCentreY(), 1.0f);
    }
}

// Hovering adds a white veil over the face only while it is not pressed. Pressed or unhovered,
// only the face fill matches.
TEST (BacklitButton, BezelHoverBrightensTheFaceOnlyWhenNotPressed)
{
    SizedButton sized ("HQ", false, false, 82, 18);
    const auto hoverFills = [&sized] (bool highlighted, bool down)
    {
        return roundedFills (sized.paintButton (highlighted, down), sized.face().translated (0.0f, down ? 1.0f : 0.0f),
                             0.34f * 14.0f);
    };

    const auto hovered = hoverFills (true, false);
    ASSERT_EQ (hovered.size(), 2u); // the face, then the hover veil
    EXPECT_EQ (hovered[1].colour, white (0.04f));
    EXPECT_EQ (hoverFills (false, false).size(), 1u);
    EXPECT_EQ (hoverFills (true, true).size(), 1u);
}

// An empty caption still paints the face but draws no glyphs.
TEST (BacklitButton, EmptyCaptionPaintsTheFaceWithoutText)
{
    for (const auto flat : { true, false })
    {
        SizedButton sized ({}, flat, true);
        sized.button.setToggleState (true, juce::dontSendNotification);
        const auto ops = sized.paint();
        EXPECT_FALSE (drawingsOf (ops).empty());
        EXPECT_TRUE (ofKind (ops, OpKind::drawGlyph).empty());
    }
}

// Zero, too narrow, too short or negative sizes draw nothing. A face rectangle with negative width
// passed straight to paintFlat also draws nothing.
TEST (BacklitButton, NoRoomForAFaceDrawsNothing)
{
    for (const auto flat : { true, false })
    {
        for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (4, 16), juce::Point<int> (56, 3),
                                  juce::Point<int> (-5, -5) })
        {
            SizedButton sized ("IN", flat, true, size.x, size.y);
            sized.button.setToggleState (true, juce::dontSendNotification);
            EXPECT_TRUE (drawingsOf (sized.paint()).empty()) << size.toString();
        }

        SizedButton sized ("IN", flat, false);
        const auto ops = recordDrawing ({ 0, 0, 56, 16 }, [&sized] (juce::Graphics& g)
                                        { sized.button.paintFlat (g, { 4.0f, 4.0f, -10.0f, 6.0f }, false, true); });
        EXPECT_TRUE (drawingsOf (ops).empty());
    }
}
