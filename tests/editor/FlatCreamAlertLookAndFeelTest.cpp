/*
 * Checks the shared cream alert look-and-feel by recording its drawing calls instead of pixels.
 * Each test runs one drawing or sizing method into a recording context, then picks fills,
 * gradients and text runs out of the record with the recorder's helpers and compares their
 * geometry and colours with the flat cream theme. recordItem wraps drawPopupMenuItem, so an item
 * test sets only the ItemCall fields it varies. Colours drawn with alpha go through
 * hasColourAtAlpha, because alpha is kept at 8-bit resolution.
 */
#include "editor/FlatCreamAlertLookAndFeel.h"
#include "support/RecordingGraphicsContext.h"
#include "widgets/Theme.h"

#include <gtest/gtest.h>

using namespace quendle::testing;

namespace
{
// The theme every expectation is built from, taken once so all tests compare against the same
// values.
const quilm::Theme kCream = quilm::Theme::flatCream();

// The arguments of drawPopupMenuItem, defaulting to a plain, active, unticked item 200 by 24 at
// the origin; a test copies it and changes only the fields under test.
struct ItemCall
{
    juce::Rectangle<int> area { 0, 0, 200, 24 };
    bool separator = false;
    bool active = true;
    bool highlighted = false;
    bool ticked = false;
    bool subMenu = false;
    juce::String text { "Remind me later" };
    juce::String shortcut;
    const juce::Drawable* icon = nullptr;
    // Null means the item has no colour of its own.
    const juce::Colour* colour = nullptr;
};

// Records one item drawn on a 400 by 120 canvas, which leaves room around the default 200 by 24
// area.
Ops recordItem (const ItemCall& c)
{
    return recordDrawing ({ 0, 0, 400, 120 }, [&c] (juce::Graphics& g)
                          {
                              getFlatCreamAlertLookAndFeel().drawPopupMenuItem (g, c.area, c.separator, c.active,
                                                                                c.highlighted, c.ticked, c.subMenu,
                                                                                c.text, c.shortcut, c.icon,
                                                                                c.colour);
                          });
}

// Returns the first run whose text matches exactly, or null; the pointer points into runs, so
// callers keep that vector alive while they use it.
const TextRun* findRun (const std::vector<TextRun>& runs, const juce::String& text)
{
    for (auto& run : runs)
        if (run.text == text)
            return &run;
    return nullptr;
}

// Alpha is stored in 8 bits, so compare it at that resolution.
::testing::AssertionResult hasColourAtAlpha (juce::Colour actual, juce::Colour rgb, float alpha)
{
    // Red, green and blue are compared with alpha forced to 1, and alpha is compared within
    // 1.5/255, about 0.0059. Worked: 0.14 is stored as 36/255, about 0.1412, which is within the
    // tolerance.
    if (actual.withAlpha (1.0f) != rgb.withAlpha (1.0f) || std::abs (actual.getFloatAlpha() - alpha) > 1.5f / 255.0f)
        return ::testing::AssertionFailure() << actual.toDisplayString (true).toStdString() << " is not "
                                             << rgb.toDisplayString (false).toStdString() << " at alpha " << alpha;
    return ::testing::AssertionSuccess();
}

// The tick and the arrow are the only filled paths of a plain item that are not glyphs or highlights.
Ops pathFills (const Ops& ops)
{
    return ofKind (drawingsOf (ops), OpKind::fillPath);
}
} // namespace

// Each listed ID must resolve to its theme colour; the highlight background is compared with a
// default LookAndFeel_V4 to show that the table leaves it unset.
TEST (FlatCreamAlertLookAndFeel, ColourTableTakesTheCreamThemeAndLeavesTheHighlightBackgroundAlone)
{
    struct Case
    {
        int id;
        juce::Colour expected;
    };
    const Case cases[] = {
        { juce::AlertWindow::backgroundColourId, kCream.background },
        { juce::AlertWindow::textColourId, kCream.text },
        { juce::AlertWindow::outlineColourId, kCream.outline },
        { juce::TextButton::buttonColourId, kCream.face },
        { juce::TextButton::buttonOnColourId, kCream.accent },
        { juce::TextButton::textColourOffId, kCream.text },
        { juce::TextButton::textColourOnId, kCream.background },
        { juce::PopupMenu::backgroundColourId, kCream.background },
        { juce::PopupMenu::textColourId, kCream.text },
        { juce::PopupMenu::headerTextColourId, kCream.textDim },
        { juce::PopupMenu::highlightedTextColourId, kCream.textStrong },
    };

    auto& laf = getFlatCreamAlertLookAndFeel();
    for (const auto& c : cases)
        EXPECT_EQ (laf.findColour (c.id), c.expected) << juce::String::toHexString (c.id);

    juce::LookAndFeel_V4 plain;
    EXPECT_EQ (laf.findColour (juce::PopupMenu::highlightedBackgroundColourId),
               plain.findColour (juce::PopupMenu::highlightedBackgroundColourId));
    EXPECT_EQ (kCream.background, juce::Colour (0xffd6d3c9));
}

TEST (FlatCreamAlertLookAndFeel, OneInstanceServesTheWholeModule)
{
    // Both calls must give the same address, so every caller shares one object instead of getting
    // a fresh one.
    EXPECT_EQ (&getFlatCreamAlertLookAndFeel(), &getFlatCreamAlertLookAndFeel());
}

TEST (FlatCreamAlertLookAndFeel, MenuBackgroundIsAVerticalCreamGradientWithAnOutline)
{
    const auto ops = recordDrawing ({ 0, 0, 200, 120 }, [] (juce::Graphics& g)
                                    { getFlatCreamAlertLookAndFeel().drawPopupMenuBackground (g, 200, 120); });

    const auto drawn = drawingsOf (ops);
    // At least the gradient fill and the outline.
    ASSERT_GE (drawn.size(), 2u) << describe (ops);

    ASSERT_TRUE (drawn[0].hasGradient()) << describe (ops);
    const auto& gradient = *drawn[0].fill.gradient;
    EXPECT_EQ (drawn[0].userBounds(), juce::Rectangle<float> (0.0f, 0.0f, 200.0f, 120.0f));
    // The top stop is the background brightened by 0.04 and the bottom stop is backgroundBottom;
    // the points run from (0, 0) to (0, 120), so the gradient is vertical over the full height.
    EXPECT_EQ (gradient.getColourAtPosition (0.0), kCream.background.brighter (0.04f));
    EXPECT_EQ (gradient.getColourAtPosition (1.0), kCream.backgroundBottom);
    EXPECT_EQ (gradient.point1, juce::Point<float> (0.0f, 0.0f));
    EXPECT_EQ (gradient.point2, juce::Point<float> (0.0f, 120.0f));

    juce::Rectangle<float> outline;
    // The outline may be drawn as several operations, so their union must cover exactly the menu's
    // bounds.
    for (const auto& op : inColour (drawn, kCream.outline))
        outline = outline.getUnion (op.userBounds());
    EXPECT_EQ (outline, juce::Rectangle<float> (0.0f, 0.0f, 200.0f, 120.0f));
}

TEST (FlatCreamAlertLookAndFeel, SeparatorIsOneOutlineRuleAndNothingElse)
{
    ItemCall wide;
    wide.separator = true;
    wide.area = { 5, 10, 100, 7 };
    // Ticked and highlighted are set to show that a separator ignores both.
    wide.ticked = true;
    wide.highlighted = true;
    const auto drawn = drawingsOf (recordItem (wide));
    ASSERT_EQ (drawn.size(), 1u) << describe (drawn);
    // Worked: the area (5, 10, 100, 7) gives a rule inset 10 on each side, from x 15 to 95 (width
    // 80), at y 13, which is 3 into the 7-pixel height, and 1 pixel high.
    EXPECT_EQ (drawn[0].userBounds(), juce::Rectangle<float> (15.0f, 13.0f, 80.0f, 1.0f));
    EXPECT_EQ (drawn[0].colour, kCream.outline);

    ItemCall narrow = wide;
    // Sixteen pixels is less than the 20 taken by the two insets, so each drawn operation must
    // shrink to zero width instead of going negative.
    narrow.area = { 0, 0, 16, 7 };
    for (const auto& op : drawingsOf (recordItem (narrow)))
        EXPECT_EQ (op.userBounds().getWidth(), 0.0f) << describe (op);
}

TEST (FlatCreamAlertLookAndFeel, HighlightedItemGetsAFaintAccentTintAndALeftBarWhileItsTextKeepsItsColour)
{
    ItemCall item;
    item.highlighted = true;
    const auto ops = recordItem (item);
    const auto fills = pathFills (ops);

    ASSERT_GE (fills.size(), 2u) << describe (ops);
    // Worked: the 200 by 24 area reduced by 4 across and 1 down gives the tint (4, 1, 192, 22)
    // with radius 2.5; the bar sits at x 4, 2 wide and 16 high from y 4.
    EXPECT_TRUE (fillsPath (fills[0], roundedRectPath ({ 4.0f, 1.0f, 192.0f, 22.0f }, 2.5f)));
    EXPECT_TRUE (hasColourAtAlpha (fills[0].colour, kCream.accent, 0.14f));
    EXPECT_TRUE (fillsPath (fills[1], roundedRectPath ({ 4.0f, 4.0f, 2.0f, 16.0f }, 1.0f)));
    EXPECT_TRUE (hasColourAtAlpha (fills[1].colour, kCream.accent, 0.88f));

    const auto runs = textRuns (ops);
    const auto* text = findRun (runs, "Remind me later");
    ASSERT_NE (text, nullptr) << describe (ops);
    // Highlighting does not change the text colour.
    EXPECT_EQ (text->colour, kCream.text);
    EXPECT_EQ (text->font.getHeight(), 11.0f);
    EXPECT_TRUE (text->font.isBold());
    EXPECT_GE (text->bounds.getX(), 26.0f); // content starts at 11, after the 15-pixel tick column
}

TEST (FlatCreamAlertLookAndFeel, DisabledItemUnderTheMouseShowsNoHighlightAndDimsItsOwnColour)
{
    // The item is given a colour of its own to show that a disabled item dims to textDim instead
    // of using it.
    const juce::Colour own (0xffc0392b);
    ItemCall item;
    item.active = false;
    item.highlighted = true;
    item.subMenu = true;
    item.shortcut = "Ctrl+U";
    item.colour = &own;
    const auto ops = recordItem (item);

    // No drawn operation may be in the accent at any alpha, so neither the highlight tint nor its
    // bar is drawn.
    for (const auto& op : drawingsOf (ops))
        EXPECT_NE (op.colour.withAlpha (1.0f), kCream.accent) << describe (op);

    const auto runs = textRuns (ops);
    const auto* text = findRun (runs, "Remind me later");
    const auto* shortcut = findRun (runs, "Ctrl+U");
    ASSERT_NE (text, nullptr) << describe (ops);
    ASSERT_NE (shortcut, nullptr) << describe (ops);
    // Disabled text is drawn at alpha 0.43; the shortcut and the arrow are scaled again by 0.52,
    // to about 0.224.
    EXPECT_TRUE (hasColourAtAlpha (text->colour, kCream.textDim, 0.43f));
    EXPECT_TRUE (hasColourAtAlpha (shortcut->colour, kCream.textDim, 0.43f * 0.52f));

    const auto arrows = pathFills (ops);
    // With no tick, the submenu arrow is the only path fill left.
    ASSERT_EQ (arrows.size(), 1u) << describe (ops);
    EXPECT_TRUE (hasColourAtAlpha (arrows[0].colour, kCream.textDim, 0.43f * 0.52f));
}

TEST (FlatCreamAlertLookAndFeel, TickedItemDrawsTickArrowAndShortcutInAccentAndItsTextInTheTextColour)
{
    ItemCall item;
    item.ticked = true;
    item.subMenu = true;
    item.shortcut = "Ctrl+U";
    const auto ops = recordItem (item);

    const auto marks = pathFills (ops);
    // The tick and the chevron, in that order.
    ASSERT_EQ (marks.size(), 2u) << describe (ops);
    EXPECT_EQ (marks[0].colour, kCream.accent);
    EXPECT_EQ (marks[1].colour, kCream.accent);

    // The tick fits (13.5, 4, 10, 16) keeping its proportions; the chevron sits at the right end.
    const auto tick = marks[0].userBounds();
    EXPECT_GE (tick.getX(), 13.5f - 0.01f);
    EXPECT_LE (tick.getRight(), 23.5f + 0.01f);
    EXPECT_GE (tick.getY(), 4.0f - 0.01f);
    EXPECT_LE (tick.getBottom(), 20.0f + 0.01f);

    juce::Path chevron;
    // Worked: the chevron runs from x 181 to 188 and from y 9 to 15, so its point sits at y 12,
    // the middle of the 24-pixel item; it is stroked 1.2 wide.
    chevron.startNewSubPath (181.0f, 9.0f);
    chevron.lineTo (188.0f, 12.0f);
    chevron.lineTo (181.0f, 15.0f);
    EXPECT_TRUE (fillsPath (marks[1], strokedPath (chevron, juce::PathStrokeType (1.2f))));

    const auto runs = textRuns (ops);
    ASSERT_NE (findRun (runs, "Ctrl+U"), nullptr) << describe (ops);
    EXPECT_EQ (findRun (runs, "Ctrl+U")->colour, kCream.accent);
    // The shortcut takes a 9-pixel font, smaller than the item's 11.
    EXPECT_EQ (findRun (runs, "Ctrl+U")->font.getHeight(), 9.0f);
    ASSERT_NE (findRun (runs, "Remind me later"), nullptr);
    EXPECT_EQ (findRun (runs, "Remind me later")->colour, kCream.text);
}

TEST (FlatCreamAlertLookAndFeel, ItemWithAnIconShowsTheIconInsteadOfTheTickAndFadesItWhenDisabled)
{
    // The icon's own fill colour lets its drawing be found among the operations.
    const juce::Colour iconColour (0xff20a040);
    juce::DrawablePath icon;
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 40.0f, 40.0f);
    icon.setPath (square);
    icon.setFill (iconColour);

    ItemCall item;
    item.ticked = true;
    item.icon = &icon;

    const auto enabled = recordItem (item);
    const auto iconFills = inColour (drawingsOf (enabled), iconColour);
    ASSERT_EQ (iconFills.size(), 1u) << describe (enabled);
    // The 40 by 40 square is scaled into the tick column, so in device space it must meet the box
    // (13.5, 3.5, 10, 17).
    EXPECT_TRUE (iconFills[0].deviceBounds().expanded (0.01f).intersects (juce::Rectangle<float> (13.5f, 3.5f, 10.0f, 17.0f)));
    // No accent operations: the icon replaces the tick even though ticked is true.
    EXPECT_TRUE (inColour (drawingsOf (enabled), kCream.accent).empty()) << describe (enabled);

    item.active = false;
    const auto disabled = recordItem (item);
    // When disabled, the icon is drawn through a single transparency layer at opacity 0.45 instead
    // of having its colours changed.
    const auto layers = ofKind (disabled, OpKind::beginTransparencyLayer);
    ASSERT_EQ (layers.size(), 1u) << describe (disabled);
    EXPECT_FLOAT_EQ (layers[0].value, 0.45f);
}

TEST (FlatCreamAlertLookAndFeel, EmptyShortcutLeavesTheWholeRemainingWidthToTheText)
{
    // A text wider than what is left beside a shortcut (200 - 22 - 15 - 44 = 119) but narrower than
    // the full 163 pixels.
    ItemCall item;
    item.text = "Check for updates every day now";
    const auto runs = textRuns (recordItem (item));
    const auto* text = findRun (runs, item.text);
    ASSERT_NE (text, nullptr);
    // The right edge must pass 145 (26 + 119), which shows the text was not held to the width
    // beside a shortcut, and must stay within 26 + 163.
    EXPECT_GT (text->bounds.getRight(), 26.0f + 119.0f);
    EXPECT_LE (text->bounds.getRight(), 26.0f + 163.0f + 0.5f);

    item.shortcut = "Ctrl+U";
    const auto squeezed = textRuns (recordItem (item));
    // With a shortcut set, every run except the shortcut must end by x 145.
    for (const auto& run : squeezed)
    {
        if (run.text != "Ctrl+U")
        {
            EXPECT_LE (run.bounds.getRight(), 26.0f + 119.0f + 0.5f) << run.text;
        }
    }
}

TEST (FlatCreamAlertLookAndFeel, SectionHeaderIsUpperCaseDimTextBesideAnAccentBarOverAnOutlineRule)
{
    const auto ops = recordDrawing ({ 0, 0, 300, 100 }, [] (juce::Graphics& g)
                                    {
                                        getFlatCreamAlertLookAndFeel().drawPopupMenuSectionHeader (
                                            g, { 10, 20, 200, 22 }, "Update to v1.2.3");
                                    });

    const auto runs = textRuns (ops);
    // The header is upper-cased before drawing, so the lower-case "v" comes out as "V".
    ASSERT_NE (findRun (runs, "UPDATE TO V1.2.3"), nullptr) << describe (ops);
    const auto* run = findRun (runs, "UPDATE TO V1.2.3");
    EXPECT_EQ (run->colour, kCream.textDim);
    EXPECT_EQ (run->font.getHeight(), 10.0f);
    EXPECT_TRUE (run->font.isBold());
    // Worked: the text starts at 10 + 8 + 3 + 7 = 28, less half a pixel: the area's x, an 8-pixel
    // inset, the 3-pixel bar and a 7-pixel gap.
    EXPECT_GE (run->bounds.getX(), 10.0f + 8.0f + 3.0f + 7.0f - 0.5f);

    const auto fills = pathFills (ops);
    ASSERT_GE (fills.size(), 1u);
    // The bar at (18, 23, 3, 16) is 8 in from the area's x and 3 down from its top at 20.
    EXPECT_TRUE (fillsPath (fills[0], roundedRectPath ({ 18.0f, 23.0f, 3.0f, 16.0f }, 1.0f)));
    EXPECT_EQ (fills[0].colour, kCream.accent);

    const auto rules = inColour (drawingsOf (ops), kCream.outline);
    ASSERT_EQ (rules.size(), 1u) << describe (ops);
    // The rule runs from x 18 to 202 (the area's right edge at 210, less 8) at y 41, one pixel
    // above the area's bottom at 42.
    EXPECT_EQ (rules[0].userBounds(), juce::Rectangle<float> (18.0f, 41.0f, 184.0f, 1.0f));
}

TEST (FlatCreamAlertLookAndFeel, IdealItemSizes)
{
    auto& laf = getFlatCreamAlertLookAndFeel();
    struct Case
    {
        juce::String text;
        bool separator;
        int standardHeight;
        int width;
        int height;
    };
    // A separator is 64 by 7 whatever its text or standard height. An item is 26 high unless
    // standardHeight is positive, as with 22; -3 falls back to 26.
    const Case cases[] = {
        { "", true, 0, 64, 7 },
        { "Anything at all", true, 30, 64, 7 },
        { "Skip", false, 0, 186, 26 },
        { "Skip", false, 22, 186, 22 },
        { "Skip", false, -3, 186, 26 },
    };
    for (const auto& c : cases)
    {
        int w = -1, h = -1;
        laf.getIdealPopupMenuItemSize (c.text, c.separator, c.standardHeight, w, h);
        EXPECT_EQ (w, c.width) << c.text;
        EXPECT_EQ (h, c.height) << c.text;
    }

    // Worked: the text width is rounded up and 39 is added, so 147 gives 186, 147.5 gives 148 + 39
    // = 187 and 150 gives 189. "Skip" also gets 186, the width for 147.
    EXPECT_EQ (FlatCreamAlertLookAndFeel::idealItemWidthForTextWidth (147.0f), 186);
    EXPECT_EQ (FlatCreamAlertLookAndFeel::idealItemWidthForTextWidth (147.5f), 187);
    EXPECT_EQ (FlatCreamAlertLookAndFeel::idealItemWidthForTextWidth (150.0f), 189);

    // A long text is measured in the bold 11-pixel menu font.
    const juce::String longText ("Open the download page for the newest release in the browser");
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (11.0f, juce::Font::bold), longText, 0.0f, 0.0f);
    // The width is rounded up the same way idealItemWidthForTextWidth rounds it.
    const auto measured = (int) std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth());
    // At 148 or more the text is wider than the 147 that gives the 186 "Skip" gets, so the
    // expected width must grow with the measured text.
    ASSERT_GE (measured, 148);
    int w = 0, h = 0;
    laf.getIdealPopupMenuItemSize (longText, false, 0, w, h);
    EXPECT_EQ (w, measured + 39);
}

TEST (FlatCreamAlertLookAndFeel, PopupMenuFontIsBoldElevenPixels)
{
    const auto font = getFlatCreamAlertLookAndFeel().getPopupMenuFont();
    EXPECT_EQ (font.getHeight(), 11.0f);
    EXPECT_TRUE (font.isBold());
}
