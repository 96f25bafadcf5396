/*
 * Tests a fader slider's console-taper decibel range, its cap-value text, the pure layout
 * functions for its console looks (styles 0 and 1) and flat looks (style 2 and up), the shapes and
 * drawing order each look paints, and how mouse presses and drags map onto the drawn travel.
 * Painting is recorded into a list of ops, and the small helpers below filter that list by kind,
 * rectangle, colour or text run so a test can pick out one shape and check its colour and its
 * place in the order. Expected pixel values come from the same arithmetic that consoleLayout and
 * flatLayout expose, so the geometry tests and paint tests cross-check one another. The pointer
 * tests build one fader per look and orientation and compare where the cap lands after a gesture
 * with where the layout says it belongs.
 */
#include "widgets/Fader.h"
#include "widgets/Shades.h"

#include "support/DrawingQueries.h"
#include "support/MouseEvents.h"
#include "support/RecordingGraphicsContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quendle::testing;
using quilm::Fader;
using quilm::Theme;

namespace
{
using quilm::shades::black;
using quilm::shades::white;

/** A fader of the editor's size (56 x 256) unless told otherwise. */
struct SizedFader
{
    // Sets the look, then the orientation, then the size; the defaults give the 56 x 256 vertical
    // fader most paint tests use, and horizontal only switches to LinearHorizontal, leaving the
    // default vertical style otherwise.
    explicit SizedFader (int style, int width = 56, int height = 256, bool horizontal = false)
    {
        fader.style = style;
        if (horizontal)
            fader.setSliderStyle (juce::Slider::LinearHorizontal);
        fader.setSize (width, height);
    }

    // Records every graphics call made while the fader paints itself, so tests can query the ops
    // afterwards.
    Ops paint() { return recordPaint (fader); }

    Fader fader;
};

/** The fader as the editor sets it up: -60..+6 dB console taper, shaded flat look, value on the cap. */
void styleAsEditorFader (Fader& fader)
{
    // From here on setValue and getValue are in decibels, and the text printed on the cap reads
    // them.
    fader.setNormalisableRange (Fader::consoleTaperRange (-60.0, 6.0));
    fader.style = 3;
    fader.showCapValue = true;
    fader.capColour = juce::Colour (0xff4d89c8);
    // The mark proportions match the taper: 0.75 is 0 dB, 0.54 is -12, 0.36 is -24 and 0.2 is -40,
    // as the ConsoleTaper tests check.
    fader.scaleMarks = { { 1.0f, "+6" }, { 0.75f, "0" }, { 0.54f, "-12" }, { 0.36f, "-24" }, { 0.2f, "-40" }, { 0.0f, {} } };
}

/** Every text run drawn, in order, joined by "|". */
std::string textsOf (const Ops& ops)
{
    juce::StringArray texts;
    for (const auto& run : textRuns (ops))
        texts.add (run.text);
    // Joining with '|' lets one string comparison check both which labels were drawn and their
    // order, e.g. '+6|0|-12|-24|-40|-6.0', where the last run is the cap value.
    return texts.joinIntoString ("|").toStdString();
}

::testing::AssertionResult near (juce::Point<float> actual, juce::Point<float> expected)
{
    // Equal within 1e-4 of straight-line distance; on failure the message names both points so a
    // loop's trace shows which one drifted.
    if (actual.getDistanceFrom (expected) < 1.0e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toString() << " is not " << expected.toString();
}

/** A soft shadow of juce::DropShadow: a blurred mask to clip to, then a fill in the shadow colour. */
struct SoftShadow
{
    RecordedOp mask, fill;
};

std::vector<SoftShadow> softShadows (const Ops& ops)
{
    std::vector<SoftShadow> shadows;
    // Scans neighbouring pairs, so an image-alpha clip that is the last op, or that is followed by
    // a non-drawing op, yields no shadow; each match keeps the mask for its bounds and the fill
    // for its colour.
    for (size_t i = 0; i + 1 < ops.size(); ++i)
        if (ops[i].kind == OpKind::clipToImageAlpha && ops[i + 1].isDrawing())
            shadows.push_back ({ ops[i], ops[i + 1] });
    return shadows;
}

Ops rects (const Ops& ops, juce::Rectangle<float> r)
{
    // Comparing rounded rects first discards distant shapes; the four 1e-3 comparisons then demand
    // the exact fractional geometry, so a 2.4 px groove at y 182.8 does not match a 2 px one at
    // 183.
    return filterOps (drawingsOf (ops), [&] (const RecordedOp& op)
                      { return op.kind == OpKind::fillRect && op.rect.toNearestInt() == r.toNearestInt()
                               && std::abs (op.rect.getWidth() - r.getWidth()) < 1.0e-3f
                               && std::abs (op.rect.getHeight() - r.getHeight()) < 1.0e-3f
                               && std::abs (op.rect.getX() - r.getX()) < 1.0e-3f
                               && std::abs (op.rect.getY() - r.getY()) < 1.0e-3f; });
}

// Finds the first drawing with the same kind, path, rect and colour as an op returned by a query
// helper; a miss returns ops.size(), which sorts after every real index, which is why the console
// order check pairs is_sorted with a check that the largest index is below the size.
size_t indexOf (const Ops& ops, const RecordedOp& wanted)
{
    for (size_t i = 0; i < ops.size(); ++i)
        if (ops[i].kind == wanted.kind && ops[i].path == wanted.path && ops[i].rect == wanted.rect
            && ops[i].colour == wanted.colour)
            return i;
    return ops.size();
}
} // namespace

//==============================================================================
struct TaperCase
{
    double proportion;
    double db;
};

TEST (ConsoleTaper, ProportionAndDecibelsMeetAtTheBreakpointsAndBetweenThem)
{
    // The cases fit straight segments between breakpoints at 1 (+6), 0.75 (0), 0.4 (-20), 0.2
    // (-40) and 0 (-60): 0.5 lies 0.25 of the way down the 0.35-wide 0..-20 segment, giving -20 *
    // 0.25 / 0.35 = -14.285715.
    const auto range = Fader::consoleTaperRange (-60.0, 6.0);

    // Proportion to dB, single precision.
    const TaperCase toDb[] = { { 1.0, 6.0 },   { 0.875, 3.0 }, { 0.75, 0.0 }, { 0.5, -14.285715 },
                               { 0.4, -20.0 }, { 0.2, -40.0 }, { 0.0, -60.0 } };
    for (const auto& c : toDb)
        EXPECT_NEAR (range.convertFrom0to1 (c.proportion), c.db, 2.0e-6) << "proportion " << c.proportion;

    // The reverse direction clamps: -80 dB gives 0 and +10 dB gives 1. -12 dB lies 12/20 of the
    // way down the 0..-20 segment, so 0.75 - 0.6 * 0.35 = 0.54.
    const TaperCase toProportion[] = { { 1.0, 6.0 },  { 0.75, 0.0 }, { 0.54, -12.0 }, { 0.36, -24.0 },
                                       { 0.2, -40.0 }, { 0.0, -60.0 }, { 0.0, -80.0 },  { 1.0, 10.0 } };
    for (const auto& c : toProportion)
        EXPECT_NEAR (range.convertTo0to1 (c.db), c.proportion, 1.0e-6) << "dB " << c.db;
}

TEST (ConsoleTaper, IsAPlainRangeThatOnlyClampsAndTakesItsEndsAtEveryCall)
{
    // Checks the returned range's public fields, then changes its end in place to show the
    // conversion functions read the ends on each call rather than keeping their own copies.
    auto range = Fader::consoleTaperRange (-60.0, 6.0);
    EXPECT_EQ (range.start, -60.0);
    EXPECT_EQ (range.end, 6.0);
    EXPECT_EQ (range.interval, 0.0);
    EXPECT_EQ (range.skew, 1.0);
    EXPECT_FALSE (range.symmetricSkew);
    EXPECT_EQ (range.snapToLegalValue (-7.3), -7.3);
    EXPECT_EQ (range.snapToLegalValue (-100.0), -60.0);
    EXPECT_EQ (range.snapToLegalValue (12.0), 6.0);

    // The conversions read the range's ends, so a changed end moves the top segment.
    range.end = 12.0;
    // With the end at +12 the top segment from 0.75 to 1 spans 0..+12 dB, so 0.875, halfway along
    // it, is +6.
    EXPECT_NEAR (range.convertFrom0to1 (0.875), 6.0, 1.0e-6);
    EXPECT_NEAR (range.convertTo0to1 (12.0), 1.0, 1.0e-9);
}

TEST (ConsoleTaper, NotANumberSitsAtTheBottom)
{
    const auto range = Fader::consoleTaperRange (-60.0, 6.0);
    // NaN maps to proportion 0 instead of propagating, so a fader fed an invalid value still has a
    // place for its cap.
    EXPECT_EQ (range.convertTo0to1 (std::numeric_limits<double>::quiet_NaN()), 0.0);
}

TEST (ConsoleTaper, EditorDefaultsSitWhereTheLawPutsThem)
{
    Fader fader;
    fader.setNormalisableRange (Fader::consoleTaperRange (-60.0, 6.0));

    // -6 dB is 6/20 of the way down the 0..-20 segment: 0.75 - 0.3 * 0.35 = 0.645, the proportion
    // the editor paint test places its cap at.
    fader.setValue (-6.0);
    EXPECT_NEAR (fader.valueToProportionOfLength (fader.getValue()), 0.645, 1.0e-6);
    fader.setValue (0.0);
    EXPECT_NEAR (fader.valueToProportionOfLength (fader.getValue()), 0.75, 1.0e-9);
}

//==============================================================================
TEST (Fader, DefaultsAreAVerticalUnitRangeConsoleFaderInTheMidnightTheme)
{
    Fader fader;
    EXPECT_EQ (fader.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (fader.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (fader.getMinimum(), 0.0);
    EXPECT_EQ (fader.getMaximum(), 1.0);
    EXPECT_EQ (fader.getInterval(), 0.0);
    EXPECT_EQ (fader.getValue(), 0.0);
    EXPECT_EQ (fader.style, 0);
    EXPECT_FALSE (fader.showCapValue);
    EXPECT_EQ (fader.capColour, juce::Colour (0xffd05848));
    EXPECT_EQ (fader.theme.background, Theme::midnight().background);
    EXPECT_EQ (fader.theme.accent, Theme::midnight().accent);

    // The default labels read against the 0..1 range; the final mark, with an empty label, draws a
    // tick and no text.
    const std::vector<std::pair<float, juce::String>> marks = { { 1.0f, "+10" }, { 0.82f, "+5" }, { 0.64f, "0" },
                                                                { 0.46f, "-5" }, { 0.30f, "-10" }, { 0.16f, "-20" },
                                                                { 0.04f, "-40" }, { 0.0f, {} } };
    EXPECT_EQ (fader.scaleMarks, marks);
}

struct CapTextCase
{
    double value;
    const char* text;
};

TEST (Fader, CapTextShowsOneDecimalBelowTenAndAPlusFromHalfATenth)
{
    // 0.04 rounds to '0.0' with no plus, -0.04 keeps its minus as '-0.0', and 9.95 rounds up to
    // 10.0 and so switches to the whole-number form '+10'.
    const CapTextCase cases[] = { { 6.0, "+6.0" },  { 0.5, "+0.5" }, { 0.04, "0.0" },  { -0.04, "-0.0" },
                                  { -3.5, "-3.5" }, { -12.3, "-12" }, { 9.95, "+10" }, { -9.95, "-10" },
                                  { -60.0, "-60" }, { 0.05, "+0.1" }, { 0.0, "0.0" } };
    for (const auto& c : cases)
        EXPECT_EQ (Fader::capValueText (c.value), c.text) << c.value;
}

//==============================================================================
struct ConsoleGeometryCase
{
    int style;
    bool vertical;
    juce::Rectangle<float> bounds;
    float capWidth, capHeight, travel;
};

TEST (Fader, ConsoleCapSizeAndTravelFollowTheBoundsInBothOrientations)
{
    // The expected sizes fit travel = length along the slot - cap length - 4: 200 - 28 - 4 = 168,
    // 256 - 35.84 - 4 = 216.16, 100 - 26 - 4 = 70, and a negative result becomes 0, as 30 - 36 - 4
    // in the last row. The 60 x 100 rows show limits where a fraction would overshoot: 0.72 * 60 =
    // 43.2 is drawn 34 wide and 0.14 * 100 = 14 is drawn 26 tall.
    const ConsoleGeometryCase cases[] = {
        { 0, true, { 0, 0, 40, 200 }, 28.8f, 28.0f, 168.0f },  // narrow: 0.72 w; tall: 0.14 h
        { 0, true, { 0, 0, 56, 256 }, 34.0f, 35.84f, 216.16f },
        { 0, true, { 0, 0, 60, 100 }, 34.0f, 26.0f, 70.0f },   // base size
        { 1, true, { 0, 0, 40, 200 }, 31.2f, 38.0f, 158.0f },  // ribbed: 0.78 w, 0.19 h
        { 1, true, { 0, 0, 60, 100 }, 36.0f, 36.0f, 60.0f },
        { 7, true, { 0, 0, 40, 200 }, 28.8f, 28.0f, 168.0f },  // unknown styles draw as style 0
        { -1, true, { 0, 0, 40, 200 }, 28.8f, 28.0f, 168.0f },
        { 0, false, { 0, 0, 200, 40 }, 28.0f, 28.8f, 168.0f }, // turned by a quarter
        { 0, false, { 0, 0, 100, 60 }, 26.0f, 34.0f, 70.0f },
        { 1, false, { 0, 0, 200, 40 }, 38.0f, 31.2f, 158.0f },
        { 0, true, { 0, 0, 40, 30 }, 28.8f, 26.0f, 0.0f },     // too short: no travel
        { 1, false, { 0, 0, 30, 40 }, 36.0f, 31.2f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "style " << c.style << (c.vertical ? " vertical " : " horizontal ")
                                         << c.bounds.toString());
        // The proportion 0.5 only gives the cap a place; these cases check sizes and travel alone.
        const auto layout = Fader::consoleLayout (c.bounds, c.style, c.vertical, 0.5f);
        EXPECT_NEAR (layout.cap.getWidth(), c.capWidth, 1.0e-4f);
        EXPECT_NEAR (layout.cap.getHeight(), c.capHeight, 1.0e-4f);
        EXPECT_NEAR (layout.travel, c.travel, 1.0e-3f);
    }
}

TEST (Fader, ConsoleCapRidesFromTheSlotBottomToItsTop)
{
    const juce::Rectangle<float> bounds (10, 20, 40, 200);

    // With bounds at (10, 20), proportion 0 puts the cap centre at the slot bottom: top 20, half
    // the 28 px cap, a 2 px margin and the 168 px travel give y 204, and x is the bounds centre 10
    // + 20 = 30.
    const auto low = Fader::consoleLayout (bounds, 0, true, 0.0f);
    EXPECT_EQ (low.start, juce::Point<float> (30.0f, 20.0f + 14.0f + 2.0f + 168.0f));
    EXPECT_EQ (low.cap.getCentre(), low.start);
    // band (6) is the slot: 6 px wide around x 30, running the travel from the highest cap centre,
    // y 36, down 168 px.
    EXPECT_EQ (low.band (6.0f), juce::Rectangle<float> (27.0f, 36.0f, 6.0f, 168.0f));

    const auto high = Fader::consoleLayout (bounds, 0, true, 1.0f);
    EXPECT_EQ (high.cap.getCentre(), juce::Point<float> (30.0f, 36.0f));

    // Horizontally the start is the left end: at proportion 0.25 the centre is 0.25 * 168 = 42 px
    // right of x 16, and the slot is centred on y 20.
    const auto horizontal = Fader::consoleLayout ({ 0, 0, 200, 40 }, 0, false, 0.25f);
    EXPECT_EQ (horizontal.band (6.0f), juce::Rectangle<float> (16.0f, 17.0f, 168.0f, 6.0f));
    EXPECT_EQ (horizontal.cap.getCentre(), juce::Point<float> (16.0f + 42.0f, 20.0f));
}

TEST (Fader, TooShortAFaderKeepsItsCapAtTheSlotTopWhateverTheValue)
{
    const juce::Rectangle<float> bounds (0, 0, 40, 28); // shorter than the 26 px cap plus 4
    for (const auto p : { 0.0f, 0.5f, 1.0f })
    {
        // With no travel, every proportion gives the same place: half the 26 px cap plus the 2 px
        // margin from the top.
        const auto layout = Fader::consoleLayout (bounds, 0, true, p);
        EXPECT_EQ (layout.travel, 0.0f);
        EXPECT_EQ (layout.cap.getCentreY(), 13.0f + 2.0f);
    }

    // The painted fader agrees with the pure layout: even at full value there is one gradient cap,
    // 26 px tall, with its top at y 2.
    SizedFader sized (0, 40, 28);
    sized.fader.setValue (1.0);
    const auto ops = sized.paint();
    const auto caps = roundedFills (ops, { 5.6f, 2.0f, 28.8f, 26.0f }, 3.0f);
    ASSERT_EQ (caps.size(), 1u) << describe (drawingsOf (ops));
    EXPECT_TRUE (caps[0].hasGradient());
}

struct FlatGeometryCase
{
    bool showCapValue;
    bool vertical;
    juce::Rectangle<float> bounds;
    float proportion;
    juce::Rectangle<float> cap;
    float travel;
};

TEST (Fader, FlatCapIsLargerWithTheValueOnItAndRidesTheTrack)
{
    // travel = length - cap length - 4 (256 - 9 - 4 = 243, or 240 with the 12 px value cap), and
    // the cap starts 2 px from the end: at 0.75 the value cap's top is 2 + 0.25 * 240 = 62, and
    // across 200 px at 0.5 its left is 2 + 0.5 * 169 = 86.5.
    const FlatGeometryCase cases[] = {
        { false, true, { 0, 0, 56, 256 }, 0.0f, { 18.0f, 245.0f, 20.0f, 9.0f }, 243.0f },
        { true, true, { 0, 0, 56, 256 }, 0.0f, { 14.5f, 242.0f, 27.0f, 12.0f }, 240.0f },
        { true, true, { 0, 0, 56, 256 }, 1.0f, { 14.5f, 2.0f, 27.0f, 12.0f }, 240.0f },
        { true, true, { 0, 0, 56, 256 }, 0.75f, { 14.5f, 62.0f, 27.0f, 12.0f }, 240.0f },
        { true, false, { 0, 0, 200, 30 }, 0.5f, { 86.5f, 9.0f, 27.0f, 12.0f }, 169.0f },
        { false, false, { 0, 0, 200, 30 }, 1.0f, { 178.0f, 10.5f, 20.0f, 9.0f }, 176.0f },
        // Narrower than the cap: the cap sits at the start of a track of no length.
        { true, false, { 0, 0, 20, 30 }, 1.0f, { 2.0f, 9.0f, 27.0f, 12.0f }, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.bounds.toString() << " p " << c.proportion);
        // Compared with exact float equality, unlike the console cases above, which allow 1e-4.
        const auto layout = Fader::flatLayout (c.bounds, c.showCapValue, c.vertical, c.proportion);
        EXPECT_EQ (layout.cap, c.cap);
        EXPECT_EQ (layout.travel, c.travel);
    }
}

//==============================================================================
TEST (Fader, ConsoleLookDrawsScaleThenSlotThenCapShadowThenGroovedCap)
{
    SizedFader sized (0, 40, 200);
    sized.fader.showCapValue = true; // never printed by the console looks
    // Value 0 on the default 0..1 range puts the cap at the slot bottom, centre y 184, which is
    // also where the unlabelled 0.0 mark's tick sits.
    sized.fader.setValue (0.0);
    const auto ops = sized.paint();
    const auto drawn = drawingsOf (ops);

    const auto& theme = sized.fader.theme;
    // For 40 x 200 the slot is 6 px wide around x 20, running from the top cap centre (2 + 14 =
    // 16) down the 168 px travel.
    const juce::Rectangle<float> slot (17.0f, 16.0f, 6.0f, 168.0f);
    const juce::Rectangle<float> cap (5.6f, 170.0f, 28.8f, 28.0f); // centred on the slot's bottom

    // Scale: both ticks of every mark in the opaque dim text colour, labels right of nothing, left of the slot.
    const auto topTicks = lineFills (ops, { 10.0f, 16.0f, 15.0f, 16.0f }, 1.0f);
    ASSERT_EQ (topTicks.size(), 1u);
    EXPECT_EQ (topTicks[0].colour, theme.textDim);
    // The right-hand tick mirrors the left one around the slot: 2 px clear of its right edge at
    // 23, and 5 px long.
    EXPECT_EQ (lineFills (ops, { 25.0f, 184.0f, 30.0f, 184.0f }, 1.0f).size(), 1u); // the unlabelled 0.0 mark
    EXPECT_EQ (textsOf (ops), "+10|+5|0|-5|-10|-20|-40");
    for (const auto& run : textRuns (ops))
    {
        EXPECT_FLOAT_EQ (run.font.getHeight(), 8.5f);
        EXPECT_EQ (run.colour, theme.textDim);
        // A label's right edge may reach 9 px left of the slot, with half a pixel allowed for text
        // measurement.
        EXPECT_LE (run.bounds.getRight(), slot.getX() - 9.0f + 0.5f);
    }

    const auto slotFill = roundedFills (ops, slot, 3.0f);
    ASSERT_EQ (slotFill.size(), 1u);
    EXPECT_EQ (slotFill[0].colour, juce::Colour (0xff08090b));

    // Dark background: a faint highlight right of the slot.
    const auto highlight = lineFills (ops, { 23.7f, 19.0f, 23.7f, 181.0f }, 1.0f);
    ASSERT_EQ (highlight.size(), 1u);
    EXPECT_EQ (highlight[0].colour, white (0.07f));

    // The hard shadow is the cap grown 0.6 px on every side and moved 2.2 px down; drawn before
    // the body, it leaves a 0.6 px rim at the sides and 2.8 px showing below.
    const auto shadow = roundedFills (ops, cap.expanded (0.6f).translated (0.0f, 2.2f), 3.0f);
    ASSERT_EQ (shadow.size(), 1u);
    EXPECT_EQ (shadow[0].colour, black (0.35f));

    const auto body = roundedFills (ops, cap, 3.0f);
    ASSERT_EQ (body.size(), 1u);
    ASSERT_TRUE (body[0].hasGradient());
    const auto& gradient = *body[0].fill.gradient;
    // The middle stops at 0.48 and 0.52 bracket the cap's centre line at y 184, where the groove
    // is also drawn, and the gradient runs from the cap's top edge to its bottom edge.
    EXPECT_EQ (gradient.getNumColours(), 4);
    EXPECT_EQ (gradient.getColour (0), juce::Colour (0xff34363c));
    EXPECT_EQ (gradient.getColour (3), juce::Colour (0xff17181c));
    EXPECT_NEAR (gradient.getColourPosition (1), 0.48, 1.0e-3);
    EXPECT_NEAR (gradient.getColourPosition (2), 0.52, 1.0e-3);
    EXPECT_TRUE (near (gradient.point1, cap.getTopLeft()));
    EXPECT_TRUE (near (gradient.point2, cap.getBottomLeft()));

    EXPECT_EQ (roundedOutlines (ops, cap, 3.0f, 1.0f).size(), 1u);
    // A dark 2.4 px band centred on the cap's centre line (184 - 1.2), inset 1.5 px at each side;
    // the light 0.8 px line begins right under it at 185.2.
    const auto groove = rects (ops, { cap.getX() + 1.5f, 184.0f - 1.2f, 28.8f - 3.0f, 2.4f });
    ASSERT_EQ (groove.size(), 1u);
    EXPECT_EQ (groove[0].colour, black (0.75f));
    const auto grooveLight = rects (ops, { cap.getX() + 1.5f, 185.2f, 25.8f, 0.8f });
    ASSERT_EQ (grooveLight.size(), 1u);
    EXPECT_EQ (grooveLight[0].colour, white (0.35f));

    // Ticks, slot, highlight, shadow, body, groove: the scale comes first, so the cap paints over
    // it.
    const auto order = { indexOf (drawn, topTicks[0]), indexOf (drawn, slotFill[0]), indexOf (drawn, highlight[0]),
                         indexOf (drawn, shadow[0]),   indexOf (drawn, body[0]),     indexOf (drawn, groove[0]) };
    EXPECT_TRUE (std::is_sorted (order.begin(), order.end()));
    EXPECT_LT (*std::max_element (order.begin(), order.end()), drawn.size());
}

TEST (Fader, ConsoleSlotHighlightIsStrongerOnALightBackground)
{
    SizedFader sized (0, 40, 200);
    // Only the highlight's strength changes with the light theme; the line keeps the same place.
    sized.fader.theme = Theme::flatCream();
    const auto highlight = lineFills (sized.paint(), { 23.7f, 19.0f, 23.7f, 181.0f }, 1.0f);
    ASSERT_EQ (highlight.size(), 1u);
    EXPECT_EQ (highlight[0].colour, white (0.45f));
}

TEST (Fader, HorizontalConsoleFaderTicksAboveAndBelowWithLabelsUnderneathAndNoHighlight)
{
    // Value 1.0 of the default range puts the cap at the right end of the horizontal slot, x 184 =
    // 16 + 168.
    SizedFader sized (0, 200, 40, true);
    sized.fader.setValue (1.0);
    const auto ops = sized.paint();

    // Slot (16, 17, 168, 6): the +10 mark at its right end.
    EXPECT_EQ (roundedFills (ops, { 16.0f, 17.0f, 168.0f, 6.0f }, 3.0f).size(), 1u);
    EXPECT_EQ (lineFills (ops, { 184.0f, 10.0f, 184.0f, 15.0f }, 1.0f).size(), 1u);
    EXPECT_EQ (lineFills (ops, { 184.0f, 25.0f, 184.0f, 30.0f }, 1.0f).size(), 1u);
    const auto runs = textRuns (ops);
    ASSERT_EQ (runs.size(), 7u);
    EXPECT_EQ (runs[0].text, "+10");
    EXPECT_NEAR (runs[0].bounds.getCentreX(), 184.0f, 0.6f);
    // Labels sit under the lower tick, which ends at y 30; their top may be no higher than 31,
    // less half a pixel.
    EXPECT_GE (runs[0].bounds.getY(), 31.0f - 0.5f);

    // Neither highlight colour of the vertical console look appears, so the horizontal console
    // look draws no slot highlight.
    EXPECT_TRUE (filterOps (drawingsOf (ops), [] (const RecordedOp& op)
                            { return op.colour == white (0.07f) || op.colour == white (0.45f); })
                     .empty());

    // Cap at the right end, its groove running across the travel.
    const juce::Rectangle<float> cap (170.0f, 5.6f, 28.0f, 28.8f);
    EXPECT_EQ (roundedFills (ops, cap, 3.0f).size(), 1u);
    // The groove turns with the cap: a 2.4 px band centred on x 184, inset 1.5 px from the cap's
    // top and bottom (5.6 + 1.5 = 7.1, 28.8 - 3 = 25.8).
    EXPECT_EQ (rects (ops, { 184.0f - 1.2f, 7.1f, 2.4f, 25.8f }).size(), 1u);
    EXPECT_EQ (rects (ops, { 185.2f, 7.1f, 0.8f, 25.8f }).size(), 1u);
}

TEST (Fader, RibbedCapHasRibsAroundADarkCentreBarInTheCapColour)
{
    SizedFader sized (1, 60, 100);
    // A distinct cap colour lets the gradient stops be checked against brighter and darker
    // versions of it.
    sized.fader.capColour = juce::Colour (0xff3a8a5a);
    sized.fader.setValue (0.5);
    const auto ops = sized.paint();

    // 36 x 36 cap centred on the middle of a 60 px travel from y 20 to 80.
    const juce::Rectangle<float> cap (12.0f, 32.0f, 36.0f, 36.0f);
    EXPECT_EQ (roundedFills (ops, cap.expanded (0.6f).translated (0.0f, 2.2f), 3.0f).size(), 1u);

    const auto body = roundedFills (ops, cap, 3.5f);
    ASSERT_EQ (body.size(), 1u);
    ASSERT_TRUE (body[0].hasGradient());
    // The ribbed body's gradient is built from the cap colour, unlike the console look's fixed
    // stops.
    EXPECT_EQ (body[0].fill.gradient->getColour (0), sized.fader.capColour.brighter (0.18f));
    EXPECT_EQ (body[0].fill.gradient->getColour (1), sized.fader.capColour.darker (0.38f));
    EXPECT_TRUE (near (body[0].fill.gradient->point2, cap.getBottomLeft()));

    // Ribs at y + 4 + 3.4 k below y + h - 3.5, except within 4.8 of the centre (50).
    std::vector<float> expectedRibs;
    // Tracing the loop: 36, 39.4 and 42.8 are kept; 46.2, 49.6 and 53.0 fall within 4.8 of 50 and
    // are dropped; 56.4, 59.8 and 63.2 are kept. Each rib spans x 14 to 46, 2 px inside the cap.
    for (float v = 36.0f; v < 64.5f; v += 3.4f)
        if (std::abs (v - 50.0f) >= 4.8f)
            expectedRibs.push_back (v);
    const auto ribs = filterOps (drawingsOf (ops), [] (const RecordedOp& op)
                                 { return op.kind == OpKind::fillRect && op.colour == black (0.3f); });
    ASSERT_EQ (ribs.size(), expectedRibs.size());
    for (size_t i = 0; i < ribs.size(); ++i)
    {
        EXPECT_NEAR (ribs[i].rect.getY(), expectedRibs[i], 1.0e-4f);
        EXPECT_EQ (ribs[i].rect.getX(), 14.0f);
        EXPECT_EQ (ribs[i].rect.getWidth(), 32.0f);
    }

    // The centre bar is 3.2 px tall around y 50 and inset 1.2 px at each side: 12 + 1.2 = 13.2, 36
    // - 2.4 = 33.6.
    const auto bar = rects (ops, { 13.2f, 48.4f, 33.6f, 3.2f });
    ASSERT_EQ (bar.size(), 1u);
    EXPECT_EQ (bar[0].colour, juce::Colour (0xff0c0d0f));
    EXPECT_EQ (roundedOutlines (ops, cap, 3.5f, 1.0f).size(), 1u);
    EXPECT_EQ (textsOf (ops).find ("0.5"), std::string::npos);
}

TEST (Fader, HorizontalRibbedCapShadesAcrossAndRibsAlongTheTravel)
{
    SizedFader sized (1, 200, 40, true);
    // Value 0 puts the 38 px wide cap at the left end: x 2, and y (40 - 31.2) / 2 = 4.4.
    const auto ops = sized.paint();
    const juce::Rectangle<float> cap (2.0f, 4.4f, 38.0f, 31.2f);

    const auto body = roundedFills (ops, cap, 3.5f);
    ASSERT_EQ (body.size(), 1u);
    // The gradient ends at the top-right corner, so it shades across the cap from left to right
    // rather than top to bottom.
    EXPECT_TRUE (near (body[0].fill.gradient->point2, cap.getTopRight()));

    const auto ribs = filterOps (drawingsOf (ops), [] (const RecordedOp& op)
                                 { return op.kind == OpKind::fillRect && op.colour == black (0.3f); });
    ASSERT_FALSE (ribs.empty());
    for (const auto& rib : ribs)
    {
        // Horizontal ribs are 1.3 px wide and reach to 2 px inside the cap's top and bottom.
        EXPECT_FLOAT_EQ (rib.rect.getWidth(), 1.3f);
        EXPECT_FLOAT_EQ (rib.rect.getHeight(), 31.2f - 4.0f);
    }
    // The centre bar is centred on the cap centre x 2 + 19 = 21, is 3.2 px wide and is inset 1.2
    // px top and bottom.
    EXPECT_EQ (rects (ops, { 21.0f - 1.6f, 5.6f, 3.2f, 28.8f }).size(), 1u);
}

TEST (Fader, PlainFlatLookDrawsATrackAPillCapAndNoTextWithoutTheValue)
{
    // With a 9 px cap the travel is 256 - 9 - 4 = 243, so the track runs from y 2 + 4.5 = 6.5 down
    // 243 px, 2 px wide around x 28.
    SizedFader sized (2);
    sized.fader.setValue (1.0);
    const auto ops = sized.paint();
    const auto& theme = sized.fader.theme;

    // Cap 20 x 9, track (27, 6.5, 2, 243).
    const auto track = roundedFills (ops, { 27.0f, 6.5f, 2.0f, 243.0f }, 1.0f);
    ASSERT_EQ (track.size(), 1u);
    EXPECT_EQ (track[0].colour, theme.textDim.withAlpha (0.3f));

    const juce::Rectangle<float> cap (18.0f, 2.0f, 20.0f, 9.0f);
    // Radius 4.5 is half the 9 px cap height, which makes a pill; the drop is the same shape 1.2
    // px lower.
    const auto drop = roundedFills (ops, cap.translated (0.0f, 1.2f), 4.5f);
    ASSERT_EQ (drop.size(), 1u);
    EXPECT_EQ (drop[0].colour, black (0.18f));
    const auto body = roundedFills (ops, cap, 4.5f);
    ASSERT_EQ (body.size(), 1u);
    // The fill is the default cap colour checked in the defaults test.
    EXPECT_EQ (body[0].colour, juce::Colour (0xffd05848));
    const auto outline = roundedOutlines (ops, cap, 4.5f, 1.0f);
    ASSERT_EQ (outline.size(), 1u);
    EXPECT_EQ (outline[0].colour, black (0.3f));

    // The plain flat look still draws the scale labels; only the cap value is left out.
    EXPECT_EQ (textsOf (ops), "+10|+5|0|-5|-10|-20|-40");
    EXPECT_TRUE (softShadows (ops).empty()); // no soft shadow in the plain look
}

TEST (Fader, FlatZeroMarkIsHeavierAndInTheTextColourOnlyWhenLabelledExactlyZero)
{
    SizedFader sized (2, 56, 113); // travel 100 from y 6.5 to 106.5
    // Labels that differ only in how zero is spelled: only the first, exactly '0', gets the
    // heavier 1.4 px tick and the full text colour.
    sized.fader.scaleMarks = { { 0.8f, "0" }, { 0.5f, "0.0" }, { 0.3f, " 0" }, { 0.1f, {} } };
    const auto ops = sized.paint();
    const auto& theme = sized.fader.theme;

    // Mark 0.8 sits 80 px up from y 106.5, at 26.5; the tick runs 6 px either side of the track
    // centre x 28.
    const auto zeroTick = lineFills (ops, { 22.0f, 26.5f, 34.0f, 26.5f }, 1.4f);
    ASSERT_EQ (zeroTick.size(), 1u);
    EXPECT_EQ (zeroTick[0].colour, theme.textDim.withAlpha (0.95f));

    // Marks 0.5, 0.3 and 0.1 give y 56.5, 76.5 and 96.5, each a 1 px tick at lower alpha,
    // including the tick of the empty label.
    for (const auto y : { 56.5f, 76.5f, 96.5f })
    {
        const auto tick = lineFills (ops, { 22.0f, y, 34.0f, y }, 1.0f);
        ASSERT_EQ (tick.size(), 1u) << y;
        EXPECT_EQ (tick[0].colour, theme.textDim.withAlpha (0.55f));
    }

    const auto runs = textRuns (ops);
    ASSERT_EQ (runs.size(), 3u); // the empty label draws its tick only
    EXPECT_EQ (runs[0].text, "0");
    EXPECT_EQ (runs[0].colour, theme.text);
    EXPECT_FLOAT_EQ (runs[0].font.getHeight(), 8.0f);
    EXPECT_EQ (runs[1].text, "0.0");
    EXPECT_EQ (runs[1].colour, theme.textDim);
    EXPECT_EQ (runs[2].colour, theme.textDim);
    // Labels end at least 7 px left of the track centre, plus half a pixel for measurement.
    EXPECT_LE (runs[0].bounds.getRight(), 28.0f - 7.0f + 0.5f);
}

TEST (Fader, EditorLookDrawsShadedTrackSoftShadowShadedCapAndTheValueInOrder)
{
    // Style 3 with the value shown has a 12 px cap, so its travel is 240 px, from y 248 up to 8.
    SizedFader sized (3);
    styleAsEditorFader (sized.fader);
    sized.fader.theme = Theme::flatCream();
    sized.fader.setValue (-6.0);
    const auto ops = sized.paint();
    const auto drawn = drawingsOf (ops);
    const auto& theme = sized.fader.theme;
    const auto capColour = sized.fader.capColour;

    // The scale labels come first and the cap value '-6.0' last, which is why later tests take
    // textRuns (...).back() as the value.
    EXPECT_EQ (textsOf (ops), "+6|0|-12|-24|-40|-6.0");

    // Track (26.9, 8, 2.2, 240) with its shadow 0.7 right and 0.6 down.
    const auto trackShadow = roundedFills (ops, { 27.6f, 8.6f, 2.2f, 240.0f }, 1.2f);
    ASSERT_EQ (trackShadow.size(), 1u);
    EXPECT_EQ (trackShadow[0].colour, black (0.13f));
    const auto track = roundedFills (ops, { 26.9f, 8.0f, 2.2f, 240.0f }, 1.1f);
    ASSERT_EQ (track.size(), 1u);
    ASSERT_TRUE (track[0].hasGradient());
    EXPECT_EQ (track[0].fill.gradient->getColour (0), theme.face.withAlpha (0.86f));
    EXPECT_EQ (track[0].fill.gradient->getColour (1), theme.faceShadow.withAlpha (0.72f));
    // The track gradient runs diagonally from its top-left to its bottom-right corner (26.9 + 2.2
    // = 29.1, 8 + 240 = 248).
    EXPECT_TRUE (near (track[0].fill.gradient->point1, { 26.9f, 8.0f }));
    EXPECT_TRUE (near (track[0].fill.gradient->point2, { 29.1f, 248.0f }));

    // -6 dB sits at 0.645 of the travel.
    const juce::Rectangle<float> cap (14.5f, 248.0f - 0.645f * 240.0f - 6.0f, 27.0f, 12.0f);
    // The soft shadow is found as a mask clip plus a fill; the mask's bounds must cover the cap
    // moved 2 px down and be centred within a pixel of it.
    const auto shadowImages = softShadows (ops);
    ASSERT_EQ (shadowImages.size(), 1u);
    EXPECT_EQ (shadowImages[0].fill.colour, black (0.22f));
    const auto shadowArea = shadowImages[0].mask.userBounds();
    EXPECT_TRUE (shadowArea.contains (cap.translated (0.0f, 2.0f))) << shadowArea.toString();
    EXPECT_NEAR (shadowArea.getCentreY(), cap.getCentreY() + 2.0f, 1.0f);

    // Radius 6 is half the 12 px cap height; a -6 dB cap has its top at 248 - 0.645 * 240 - 6 =
    // 87.2.
    const auto body = roundedFills (ops, cap, 6.0f);
    ASSERT_EQ (body.size(), 1u) << describe (drawn);
    const auto& g = *body[0].fill.gradient;
    ASSERT_EQ (g.getNumColours(), 3);
    EXPECT_EQ (g.getColour (0), capColour.brighter (0.24f));
    EXPECT_EQ (g.getColour (1), capColour.brighter (0.08f));
    EXPECT_NEAR (g.getColourPosition (1), 0.45, 1.0e-3);
    EXPECT_EQ (g.getColour (2), capColour.darker (0.12f));

    const auto highlight = lineFills (ops, { cap.getX() + 4.5f, cap.getY() + 1.0f, cap.getRight() - 4.5f, cap.getY() + 1.0f }, 0.9f);
    ASSERT_EQ (highlight.size(), 1u);
    EXPECT_EQ (highlight[0].colour, white (0.46f));
    const auto outline = roundedOutlines (ops, cap, 6.0f, 0.75f);
    ASSERT_EQ (outline.size(), 1u);
    EXPECT_EQ (outline[0].colour, black (0.34f));

    const auto value = textRuns (ops).back();
    EXPECT_EQ (value.colour, juce::Colours::white); // on a mid blue cap
    EXPECT_TRUE (value.font.isBold());
    EXPECT_FLOAT_EQ (value.font.getHeight(), 7.5f);
    EXPECT_NEAR (value.bounds.getCentreX(), cap.getCentreX(), 0.6f);

    // Track shadow, track, soft shadow, cap body, highlight, outline, then the first op of the
    // value text.
    const auto order = { indexOf (drawn, trackShadow[0]), indexOf (drawn, track[0]), indexOf (drawn, shadowImages[0].fill),
                         indexOf (drawn, body[0]), indexOf (drawn, highlight[0]), indexOf (drawn, outline[0]),
                         value.opIndices.front() };
    EXPECT_TRUE (std::is_sorted (order.begin(), order.end()));
}

TEST (Fader, CapValueIsDarkOnABrightCap)
{
    SizedFader sized (3);
    styleAsEditorFader (sized.fader);
    sized.fader.capColour = juce::Colour (0xffc2a86a); // perceived brightness about 0.67
    sized.fader.setValue (6.0);
    const auto value = textRuns (sized.paint()).back();
    EXPECT_EQ (value.text, "+6.0");
    // On a bright cap the value text switches from white to a fixed dark colour.
    EXPECT_EQ (value.colour, juce::Colour (0xff26241e));
}

TEST (Fader, HorizontalFlatFaderHasNoScaleAndRunsItsShadedTrackAcross)
{
    // The 27 px value cap gives travel 200 - 27 - 4 = 169, starting 2 + 13.5 = 15.5 from the left;
    // 0.25 of it is 42.25, so the cap's left edge is 15.5 + 42.25 - 13.5.
    SizedFader sized (3, 200, 30, true);
    sized.fader.showCapValue = true;
    sized.fader.setValue (0.25);
    const auto ops = sized.paint();

    // left 15.5, travel 169: the track (15.5, 13.9, 169, 2.2), its shadow 0.6 right and 0.7 down.
    EXPECT_EQ (roundedFills (ops, { 15.5f, 13.9f, 169.0f, 2.2f }, 1.1f).size(), 1u);
    EXPECT_EQ (roundedFills (ops, { 16.1f, 14.6f, 169.0f, 2.2f }, 1.2f).size(), 1u);
    EXPECT_EQ (roundedFills (ops, { 15.5f + 42.25f - 13.5f, 9.0f, 27.0f, 12.0f }, 6.0f).size(), 1u);
    EXPECT_EQ (textsOf (ops), "+0.2"); // 0.25 prints with one decimal as 0.2
}

//==============================================================================
TEST (Fader, PressingAndDraggingMovesTheValueAlongTheDrawnTravel)
{
    SizedFader sized (3);
    styleAsEditorFader (sized.fader);
    sized.fader.setVisible (true);
    // 0 dB is proportion 0.75, putting the cap centre at y 248 - 0.75 * 240 = 68, far from the
    // press point below.
    sized.fader.setValue (0.0);

    int changes = 0;
    sized.fader.onValueChange = [&changes] { ++changes; };

    // The editor's look on 56 x 256 draws its travel from y = 248 up to y = 8 (240 pixels).
    MouseGesture gesture (sized.fader, { 28.0f, 128.0f });
    // y 128 is proportion (248 - 128) / 240 = 0.5, which the taper maps to -14.285715 dB; the
    // press alone moves the value because it lands off the cap.
    EXPECT_NEAR (sized.fader.getValue(), -14.285715, 1.0e-4);

    gesture.dragTo ({ 28.0f, 8.0f });
    EXPECT_DOUBLE_EQ (sized.fader.getValue(), 6.0);
    // Far below the fader the value clamps at -60, and the sideways move to x 30 is ignored.
    gesture.dragTo ({ 30.0f, 400.0f });
    EXPECT_DOUBLE_EQ (sized.fader.getValue(), -60.0);
    // y 68 is proportion (248 - 68) / 240 = 0.75, that is 0 dB.
    gesture.dragTo ({ 28.0f, 8.0f + 0.25f * 240.0f });
    EXPECT_NEAR (sized.fader.getValue(), 0.0, 1.0e-4);
    gesture.release();

    // One change for the press and one for each of the three drags; the release adds none.
    EXPECT_EQ (changes, 4);
    EXPECT_EQ (textRuns (sized.paint()).back().text, "0.0");
}

TEST (Fader, HorizontalFaderFollowsTheMouseAcross)
{
    SizedFader sized (2, 200, 30, true);
    sized.fader.setVisible (true);

    // x 12 is the cap centre at value 0 (2 px margin plus half the 20 px cap); with travel 200 -
    // 20 - 4 = 176, dragging to x 100 covers 88 / 176 = 0.5.
    MouseGesture gesture (sized.fader, { 12.0f, 15.0f });
    EXPECT_DOUBLE_EQ (sized.fader.getValue(), 0.0);
    gesture.dragTo ({ 100.0f, 15.0f });
    EXPECT_NEAR (sized.fader.getValue(), 0.5, 1.0e-6);
    gesture.release();

    // The painted cap matches the pure layout at proportion 0.5, radius 4.5 being half the 9 px
    // cap.
    const auto caps = roundedFills (sized.paint(), Fader::flatLayout ({ 0, 0, 200, 30 }, false, false, 0.5f).cap, 4.5f);
    EXPECT_EQ (caps.size(), 1u);
}

namespace
{
/** A look on a -60..+6 dB console-taper fader of one size and orientation. */
struct PointerCase
{
    int style;
    bool showCapValue;
    int width, height;
    bool horizontal;
};

std::string nameOf (const PointerCase& c)
{
    return "style " + std::to_string (c.style) + (c.showCapValue ? " with value " : " ") + std::to_string (c.width)
           + " x " + std::to_string (c.height) + (c.horizontal ? " horizontal" : " vertical");
}

/** Every look in both orientations; 40 x 200 is the editor's fader, 300 pixels tall a console fader. */
std::vector<PointerCase> pointerCases()
{
    std::vector<PointerCase> cases;
    // Six looks in three sizes give 18 faders; styles 2 and 3 appear with and without the value,
    // which changes the flat cap's size.
    const std::pair<int, bool> looks[] = { { 0, false }, { 1, false }, { 2, false },
                                           { 2, true },  { 3, false }, { 3, true } };
    for (const auto& [style, showCapValue] : looks)
    {
        cases.push_back ({ style, showCapValue, 40, 200, false });
        cases.push_back ({ style, showCapValue, 40, 300, false });
        cases.push_back ({ style, showCapValue, 200, 40, true });
    }
    return cases;
}

struct PointerFader
{
    // Every pointer fader works in decibels on the same -60..+6 taper, whatever its look.
    explicit PointerFader (const PointerCase& c) : sized (c.style, c.width, c.height, c.horizontal)
    {
        sized.fader.setNormalisableRange (Fader::consoleTaperRange (-60.0, 6.0));
        sized.fader.showCapValue = c.showCapValue;
        sized.fader.setVisible (true);
    }

    /** The drawn layout at the fader's value, from the look's own geometry. */
    Fader::Layout drawn()
    {
        // Styles 2 and up use the flat layout, lower styles the console one, as in the paint
        // tests; valueToProportionOfLength applies the taper, so -6 dB gives p = 0.645.
        auto& f = sized.fader;
        const auto bounds = f.getLocalBounds().toFloat();
        const auto vertical = f.getSliderStyle() != juce::Slider::LinearHorizontal;
        const auto p = (float) f.valueToProportionOfLength (f.getValue());
        return f.style >= 2 ? Fader::flatLayout (bounds, f.showCapValue, vertical, p)
                            : Fader::consoleLayout (bounds, f.style, vertical, p);
    }

    juce::Point<float> capCentre() { return drawn().cap.getCentre(); }

    /** A point along the travel, d pixels towards its top (or right) end from from. */
    juce::Point<float> along (juce::Point<float> from, float d)
    {
        // Positive d moves towards proportion 1: up the screen for vertical faders, so y
        // decreases, and right for horizontal ones.
        return drawn().vertical ? from.translated (0.0f, -d) : from.translated (d, 0.0f);
    }

    /** Where the cap's centre belongs once the point of it that is held has been dragged by distance
        along the travel: moved as far as the pointer, stopped at the ends. */
    juce::Point<float> capCentreAfterDrag (float distance)
    {
        const auto layout = drawn();
        const auto wanted = along (layout.cap.getCentre(), distance);
        // The wanted centre is measured from the travel start and clamped to 0..travel before
        // becoming a proportion again; a vertical cap at the top dragged 20 px further up stays at
        // travel / travel = 1.
        const auto reachable = juce::jlimit (0.0f, layout.travel, layout.vertical ? layout.start.y - wanted.y
                                                                                  : wanted.x - layout.start.x);
        return layout.pointAt (reachable / layout.travel);
    }

    /** Drags the held pointer from from by distance along the travel in four steps. */
    void dragInSteps (MouseGesture& gesture, juce::Point<float> from, float distance)
    {
        // Four moves of a quarter each, so the fader receives intermediate positions rather than
        // one jump.
        for (int step = 1; step <= 4; ++step)
            gesture.dragTo (along (from, distance * (float) step / 4.0f));
    }

    SizedFader sized;
};

// The bottom, a value on the -20..-40 segment, one on the 0..-20 segment, 0 dB and the top.
constexpr double kPointerValuesDb[] = { -60.0, -27.0, -6.0, 0.0, 6.0 };
} // namespace

TEST (FaderPointer, PressAndReleaseOnTheCapCentreLeavesTheValueInEveryLook)
{
    for (const auto& c : pointerCases())
        for (const auto db : kPointerValuesDb)
        {
            SCOPED_TRACE (nameOf (c) + " at " + std::to_string (db) + " dB");
            PointerFader pf (c);
            pf.sized.fader.setValue (db);
            const auto proportion = pf.sized.fader.valueToProportionOfLength (db);

            // A click on the cap centre takes hold of the cap where it is, so neither the value
            // nor its proportion may shift.
            click (pf.sized.fader, pf.capCentre());
            EXPECT_NEAR (pf.sized.fader.getValue(), db, 1.0e-4);
            EXPECT_NEAR (pf.sized.fader.valueToProportionOfLength (pf.sized.fader.getValue()), proportion, 1.0e-6);
        }
}

TEST (FaderPointer, ADragOfTwentyPixelsKeepsTheCapCentreUnderThePointerInEveryLook)
{
    for (const auto& c : pointerCases())
        for (const auto db : kPointerValuesDb)
            for (const auto distance : { 20.0f, -20.0f })
            {
                SCOPED_TRACE (nameOf (c) + " from " + std::to_string (db) + " dB by " + std::to_string (distance));
                PointerFader pf (c);
                pf.sized.fader.setValue (db);
                const auto from = pf.capCentre();
                // Computed from the layout before any mouse event: where the centre belongs after
                // moving exactly as far as the pointer, clamped at the ends, so -60 dB dragged by
                // -20 stays at the bottom.
                const auto expected = pf.capCentreAfterDrag (distance);

                MouseGesture gesture (pf.sized.fader, from);
                pf.dragInSteps (gesture, from, distance);
                // Checked before and after release, so letting go must not nudge the cap.
                EXPECT_LT (pf.capCentre().getDistanceFrom (expected), 0.5f)
                    << pf.capCentre().toString() << " for " << expected.toString();
                gesture.release();
                EXPECT_LT (pf.capCentre().getDistanceFrom (expected), 0.5f);
            }
}

namespace
{
/** Where on the cap a press takes hold: half a pixel inside its near end, its centre, half a pixel
    inside its far end, along the travel. */
struct GrabPoint
{
    const char* name;
    float fromCentre; // -1 the end towards proportion 0, +1 the end towards proportion 1
};

constexpr GrabPoint kGrabPoints[] = { { "bottom", -1.0f }, { "centre", 0.0f }, { "top", 1.0f } };

juce::Point<float> grabOn (PointerFader& pf, const GrabPoint& where)
{
    const auto cap = pf.drawn().cap;
    // Half the cap's length along the travel less 0.5 px, so the end grab points sit half a pixel
    // inside the cap; with the 12 px flat value cap that is 5.5 px from the centre.
    const auto reach = (pf.drawn().vertical ? cap.getHeight() : cap.getWidth()) / 2.0f - 0.5f;
    return pf.along (cap.getCentre(), where.fromCentre * reach);
}
} // namespace

TEST (FaderPointer, APressAnywhereOnTheCapLeavesTheValueExactlyInEveryLook)
{
    for (const auto& c : pointerCases())
        for (const auto db : kPointerValuesDb)
            for (const auto& where : kGrabPoints)
            {
                SCOPED_TRACE (nameOf (c) + " at " + std::to_string (db) + " dB, pressed at its " + where.name);
                PointerFader pf (c);
                pf.sized.fader.setValue (db);

                click (pf.sized.fader, grabOn (pf, where));
                // A press anywhere on the cap, even half a pixel from an end, must leave the value
                // exactly equal.
                EXPECT_EQ (pf.sized.fader.getValue(), db);
            }
}

TEST (FaderPointer, ADragKeepsThePointOfTheCapThatWasGrabbedUnderThePointer)
{
    for (const auto& c : pointerCases())
        for (const auto db : kPointerValuesDb)
            for (const auto& where : kGrabPoints)
                for (const auto distance : { 20.0f, -20.0f, 3.0f })
                {
                    SCOPED_TRACE (nameOf (c) + " from " + std::to_string (db) + " dB, held at its " + where.name
                                  + ", by " + std::to_string (distance));
                    PointerFader pf (c);
                    pf.sized.fader.setValue (db);
                    const auto from = grabOn (pf, where);
                    // The held point's offset from the cap centre, reported on failure.
                    const auto heldFromCentre = from - pf.capCentre();
                    const auto expected = pf.capCentreAfterDrag (distance);

                    MouseGesture gesture (pf.sized.fader, from);
                    pf.dragInSteps (gesture, from, distance);
                    EXPECT_LT (pf.capCentre().getDistanceFrom (expected), 0.5f)
                        << pf.capCentre().toString() << " for " << expected.toString() << ", held "
                        << heldFromCentre.toString() << " from the centre";

                    // Back where it took hold, the value is the one it started from.
                    gesture.dragTo (from);
                    EXPECT_EQ (pf.sized.fader.getValue(), db);
                    gesture.release();
                }
}

TEST (FaderPointer, TheSecondaryButtonNeitherMovesNorDragsTheCap)
{
    for (const auto& c : pointerCases())
    {
        SCOPED_TRACE (nameOf (c));
        PointerFader pf (c);
        auto& fader = pf.sized.fader;
        fader.setValue (-6.0);
        int changes = 0;
        fader.onValueChange = [&changes] { ++changes; };
        const auto layout = pf.drawn();
        // At -6 dB the cap sits at proportion 0.645, so proportion 0.1 is well off it in every
        // look.
        const auto offCap = layout.pointAt (0.1f);

        // A right-button click off the cap, a right-button drag from the cap centre and one across
        // the track: none may change the value or fire onValueChange.
        click (fader, offCap, kRightButton);
        dragMouse (fader, pf.capCentre(), pf.along (pf.capCentre(), 30.0f), 4, kRightButton);
        dragMouse (fader, offCap, layout.pointAt (0.9f), 4, kRightButton);
        EXPECT_EQ (fader.getValue(), -6.0);
        EXPECT_EQ (changes, 0);

        // The primary button still moves it there.
        click (fader, offCap);
        // A primary click off the cap jumps the value to the clicked point, to within a hundredth
        // of the proportion.
        EXPECT_NEAR (fader.valueToProportionOfLength (fader.getValue()), 0.1, 0.01);
    }
}

TEST (FaderPointer, BothEndsOfTheDrawnTravelAreReachedExactlyInEveryLook)
{
    for (const auto& c : pointerCases())
    {
        SCOPED_TRACE (nameOf (c));
        PointerFader pf (c);
        pf.sized.fader.setValue (-6.0);
        const auto layout = pf.drawn();

        MouseGesture gesture (pf.sized.fader, pf.capCentre());
        // pointAt (1) and pointAt (0) are the ends of the drawn travel; they must give +6 and -60
        // exactly, and positions 30 px beyond either end must clamp to the same values.
        gesture.dragTo (layout.pointAt (1.0f));
        EXPECT_EQ (pf.sized.fader.getValue(), 6.0);
        gesture.dragTo (layout.pointAt (0.0f));
        EXPECT_EQ (pf.sized.fader.getValue(), -60.0);
        gesture.dragTo (pf.along (layout.pointAt (1.0f), 30.0f));
        EXPECT_EQ (pf.sized.fader.getValue(), 6.0);
        gesture.dragTo (pf.along (layout.pointAt (0.0f), -30.0f));
        EXPECT_EQ (pf.sized.fader.getValue(), -60.0);
    }
}

TEST (FaderPointer, DoubleClickStillResetsAndTheHostHearsEachGestureBeginAndEnd)
{
    // Records only drag start and end notifications, so the string spells out each gesture's begin
    // and end.
    struct GestureEar : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider*) override {}
        void sliderDragStarted (juce::Slider*) override { events += "begin "; }
        void sliderDragEnded (juce::Slider*) override { events += "end "; }
        std::string events;
    };

    for (const auto& c : pointerCases())
    {
        SCOPED_TRACE (nameOf (c));
        PointerFader pf (c);
        auto& fader = pf.sized.fader;
        // Double-click resets to 0 dB.
        fader.setDoubleClickReturnValue (true, 0.0);
        GestureEar ear;
        fader.addListener (&ear);

        fader.setValue (-27.0);
        click (fader, pf.capCentre());
        // A single click on the cap is still reported as a begin and end pair.
        EXPECT_EQ (ear.events, "begin end ");

        ear.events.clear();
        const auto from = pf.capCentre();
        dragMouse (fader, from, pf.along (from, 20.0f), 4);
        EXPECT_EQ (ear.events, "begin end ");

        ear.events.clear();
        // -40 dB differs from the 0 dB reset value, so the reset shows in the value.
        fader.setValue (-40.0);
        doubleClick (fader, pf.capCentre());
        EXPECT_EQ (fader.getValue(), 0.0);
        // Two clicks, then the reset as a gesture of its own.
        EXPECT_EQ (ear.events, "begin end begin end begin end ");

        fader.removeListener (&ear);
    }
}

//==============================================================================
TEST (Fader, ValuesThatAreNotNumbersOrOutOfRangeDrawAClampedCap)
{
    // Each value with the proportion its cap should be drawn at and, for flat looks, the text; NaN
    // and minus infinity go to the bottom, the others clamp to the nearer end.
    struct Case
    {
        double value;
        float proportion;
        const char* text;
    };
    const Case cases[] = { { std::numeric_limits<double>::quiet_NaN(), 0.0f, "-60" },
                           { std::numeric_limits<double>::infinity(), 1.0f, "+6.0" },
                           { -std::numeric_limits<double>::infinity(), 0.0f, "-60" },
                           { 100.0, 1.0f, "+6.0" },
                           { -1000.0, 0.0f, "-60" } };

    for (const auto style : { 0, 1, 2, 3 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "style " << style << " value " << c.value);
            SizedFader sized (style);
            styleAsEditorFader (sized.fader);
            // styleAsEditorFader sets style 3, so the style is set again afterwards to try each
            // look on the taper range.
            sized.fader.style = style;
            sized.fader.setValue (c.value);

            const auto ops = sized.paint();
            const auto bounds = sized.fader.getLocalBounds().toFloat();
            // The expected cap is the layout at the clamped proportion with the value shown;
            // radius 6 for the 12 px flat value cap, 3.5 for the ribbed cap, 3 for the plain
            // console cap.
            const auto cap = style >= 2 ? Fader::flatLayout (bounds, true, true, c.proportion).cap
                                        : Fader::consoleLayout (bounds, style, true, c.proportion).cap;
            EXPECT_EQ (roundedFills (ops, cap, style >= 2 ? 6.0f : (style == 1 ? 3.5f : 3.0f)).size(), 1u);
            // No drawing may carry a NaN or infinite vertical coordinate derived from the value.
            for (const auto& op : drawingsOf (ops))
                EXPECT_TRUE (std::isfinite (op.userBounds().getY())) << describe (op);
            // Only the flat looks print the value, and it shows the clamped end, not the input.
            if (style >= 2)
            {
                EXPECT_EQ (textRuns (ops).back().text, c.text);
            }
        }
    }
}

TEST (Fader, NotANumberOnAPlainRangeDrawsTheCapAtTheBottom)
{
    SizedFader sized (0, 40, 200);
    // On the default 0..1 range a NaN value also puts the style 0 cap at the slot bottom, centre y
    // 184 on the 40 x 200 fader.
    sized.fader.setValue (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (roundedFills (sized.paint(), { 5.6f, 170.0f, 28.8f, 28.0f }, 3.0f).size(), 1u);
}

TEST (Fader, MarksThatAreNotNumbersAreLeftOut)
{
    for (const auto style : { 0, 2 })
    {
        SizedFader sized (style);
        // Marks at NaN and infinite proportions drop out together with their labels; the 0.5 mark
        // is still drawn.
        sized.fader.scaleMarks = { { std::numeric_limits<float>::quiet_NaN(), "x" },
                                   { std::numeric_limits<float>::infinity(), "y" },
                                   { 0.5f, "mid" } };
        EXPECT_EQ (textsOf (sized.paint()), "mid") << style;
    }
}

TEST (Fader, EmptyOrNegativeAreasDrawNothing)
{
    for (const auto style : { 0, 1, 2, 3 })
    {
        // Zero width, zero height, or both negative: no drawing ops at all.
        for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (0, 200), juce::Point<int> (40, 0),
                                  juce::Point<int> (-10, -20) })
        {
            SizedFader sized (style, size.x, size.y);
            EXPECT_TRUE (drawingsOf (sized.paint()).empty()) << style << " " << size.toString();
        }

        Fader fader;
        fader.style = style;
        const auto ops = recordDrawing ({ 0, 0, 100, 100 }, [&fader] (juce::Graphics& g)
                                        { fader.paintFlat (g, { 10.0f, 10.0f, -30.0f, -50.0f }, true, 0.5f, true); });
        EXPECT_TRUE (drawingsOf (ops).empty());
    }
}

TEST (Fader, TinyFadersDrawWithoutNegativeTravel)
{
    for (const auto style : { 0, 1, 2, 3 })
    {
        for (const auto horizontal : { false, true })
        {
            // A 3 x 3 fader at full value with the value shown still draws something, but no
            // filled rectangle may have negative size, and its layout has no travel.
            SizedFader sized (style, 3, 3, horizontal);
            sized.fader.showCapValue = true;
            sized.fader.setValue (1.0);
            const auto ops = sized.paint();
            EXPECT_FALSE (drawingsOf (ops).empty());
            for (const auto& bar : ofKind (ops, OpKind::fillRect))
                EXPECT_FALSE (bar.rect.getWidth() < 0.0f || bar.rect.getHeight() < 0.0f) << describe (bar);
            const auto bounds = sized.fader.getLocalBounds().toFloat();
            const auto layout = style >= 2 ? Fader::flatLayout (bounds, true, ! horizontal, 1.0f)
                                           : Fader::consoleLayout (bounds, style, ! horizontal, 1.0f);
            EXPECT_EQ (layout.travel, 0.0f);
        }
    }
}
