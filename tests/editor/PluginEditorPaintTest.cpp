/*
 * Checks the plugin editor's painted faceplate, both as recorded paint calls and as rendered
 * pixels. The EditorPaintTest fixture builds a processor and an editor and records one full paint;
 * most tests search that record for the expected panels, shadows, lamps and captions, with
 * columns() giving each strip's panel, lamp, accent and caption position. Other tests repaint
 * through clip regions, transforms and scales and require the same pixels as a whole paint,
 * because the window repaints only invalidated areas such as meters and buttons. The audio test
 * feeds drum hits through the processor, ticks the meters and compares each partial repaint with a
 * fresh render.
 */
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/EditorProbe.h"
#include "support/EditorScenes.h"
#include "support/ImageAssertions.h"
#include "support/RecordingGraphicsContext.h"
#include "support/RepaintRecorder.h"
#include "support/SoftwareRender.h"
#include "widgets/PanelBackground.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quendle::testing;
using Probe = QuendleEditorProbe;

namespace
{
// Words are looked up by these exact colours.
const juce::Colour kTextStrong (0xff37342e);
const juce::Colour kTextDim (0xff777267);

struct DrawnWord
{
    juce::Point<float> origin; // left end of the baseline, device space
    juce::Font font;
    // Measured from the font rather than from the recorded glyphs.
    float width = 0.0f;
};

/** Where a word of the painted text starts, in a given colour; the recorder merges texts drawn on one
    baseline into one run, so the word is picked out of its run. */
std::optional<DrawnWord> findWord (const Ops& ops, const juce::String& word, juce::Colour colour)
{
    // Only runs in the asked colour are searched. The word's glyph index is its character index
    // less the spaces before it, because spaces leave no glyph operation. Worked: in "SC HPF",
    // "HPF" is at character 3 with one space before it, so it is glyph 2.
    for (const auto& run : textRuns (ops))
    {
        if (run.colour != colour)
            continue;
        // indexOfWholeWord keeps a short caption from matching inside a longer word.
        const int at = run.text.indexOfWholeWord (word);
        if (at < 0)
            continue;
        const auto before = run.text.substring (0, at);
        const int glyph = at - (before.length() - before.removeCharacters (" ").length());
        DrawnWord found;
        found.origin = ops[run.opIndices[(size_t) glyph]].glyphOrigin();
        found.font = run.font;
        found.width = run.font.getStringWidthFloat (word);
        return found;
    }
    return std::nullopt;
}

// Returns the first fillPath operation whose path matches within the tolerance, or null.
const RecordedOp* findFill (const Ops& ops, const juce::Path& path, float tolerance = 1.0e-3f)
{
    for (const auto& op : ops)
        if (op.kind == OpKind::fillPath && fillsPath (op, path, tolerance))
            return &op;
    return nullptr;
}

// Each test gets a fresh processor and editor. Members initialise in declaration order, so allOps
// records the paint after the editor exists, and ops keeps only its drawing operations.
class EditorPaintTest : public ::testing::Test
{
protected:
    QuendleAudioProcessor processor;
    QuendleAudioProcessorEditor editor { processor };
    Ops allOps = recordDrawing (editor.getLocalBounds(), [this] (juce::Graphics& g) { editor.paint (g); });
    Ops ops = drawingsOf (allOps);

    struct Column
    {
        juce::Rectangle<float> panel;
        juce::Rectangle<float> lamp;
        juce::Colour accent;
        juce::String caption;
        float captionX;
    };

    // Worked: the DRY panel starts at x 8.5; strip k has x0 = 88 + 80k, so VCA is at 88, MU at
    // 168, FET at 248 and CHNL at 328. Each panel is 75 wide from x0 + 0.5, its lamp is at x0 + 5
    // and its caption at x0 + 14. The master panel has no lamp, so tests that need it add it
    // themselves.
    std::vector<Column> columns() const
    {
        std::vector<Column> all { { { 8.5f, 24.5f, 75.0f, 357.0f }, { 13.0f, 34.0f, 6.0f, 6.0f }, kStripAccents[0], "DRY", 22.0f } };
        const char* const titles[] = { "VCA", "MU", "FET", "CHNL" };
        for (int k = 0; k < 4; ++k)
        {
            const auto x0 = (float) (88 + 80 * k);
            all.push_back ({ { x0 + 0.5f, 24.5f, 75.0f, 357.0f }, { x0 + 5.0f, 34.0f, 6.0f, 6.0f }, kStripAccents[k + 1],
                             titles[k], x0 + 14.0f });
        }
        return all;
    }
};
} // namespace

TEST_F (EditorPaintTest, BackgroundIsTheEditorThemesGradientWithItsFaintTextureAndTheSameOnEveryPaint)
{
    ASSERT_FALSE (ops.empty());
    ASSERT_TRUE (ops[0].hasGradient());
    // The first drawing covers the whole 620 by 390 editor.
    EXPECT_EQ (ops[0].userBounds(), juce::Rectangle<float> (0.0f, 0.0f, 620.0f, 390.0f));
    EXPECT_EQ (ops[0].fill.gradient->getColourAtPosition (0.0), juce::Colour (0xffe5e2da));
    EXPECT_EQ (ops[0].fill.gradient->getColourAtPosition (1.0), juce::Colour (0xffd7d3ca));

    // Streaks at 1.4 % at most: (0.6 + 0.4) x 0.014.
    const auto streaks = filterOps (ops, [] (const RecordedOp& op)
                                    { return op.fill.isColour() && op.colour.getFloatAlpha() <= 0.0145f; });
    // More than 100 fills this faint count as the texture.
    EXPECT_GT (streaks.size(), 100u);

    // A second paint must give the same number of operations at the same bounds, so the texture
    // comes out the same on every paint.
    const auto again = drawingsOf (recordDrawing (editor.getLocalBounds(), [this] (juce::Graphics& g) { editor.paint (g); }));
    ASSERT_EQ (again.size(), ops.size());
    for (size_t i = 0; i < ops.size(); ++i)
        ASSERT_EQ (again[i].userBounds(), ops[i].userBounds()) << i;
}

TEST_F (EditorPaintTest, HeaderShowsTheNameAndTheSubtitle)
{
    const auto name = findWord (ops, "Quendle", kTextStrong);
    ASSERT_TRUE (name.has_value());
    // The name starts about 10 pixels from the left in the strong text colour.
    EXPECT_NEAR (name->origin.x, 10.0f, 1.0f);
    EXPECT_EQ (name->font.getHeight(), 15.0f);
    EXPECT_TRUE (name->font.isBold());

    const auto subtitle = findWord (ops, "PARALLEL", kTextDim);
    ASSERT_TRUE (subtitle.has_value());
    // The subtitle starts near x 108 in the dim colour and a smaller, regular font.
    EXPECT_NEAR (subtitle->origin.x, 108.0f, 1.0f);
    EXPECT_EQ (subtitle->font.getHeight(), 9.0f);
    EXPECT_FALSE (subtitle->font.isBold());
    EXPECT_TRUE (findWord (ops, "COMP", kTextDim).has_value());
}

TEST_F (EditorPaintTest, EveryColumnHasAShadowedPanelTintedFaintlyTowardItsAccent)
{
    auto cols = columns();
    // The master panel is 203 wide from x 408.5 and takes its own accent.
    cols.push_back ({ { 408.5f, 24.5f, 203.0f, 357.0f }, {}, kMasterAccent, "MASTER", 418.0f });

    // One blurred drop shadow per panel, 2 pixels down: the framework paints it through an alpha mask.
    const auto shadows = ofKind (allOps, OpKind::clipToImageAlpha);
    // One alpha-mask clip for each panel, in column order with the master last.
    ASSERT_EQ (shadows.size(), cols.size());
    for (size_t i = 0; i < shadows.size(); ++i)
    {
        const auto panel = cols[i].panel.getSmallestIntegerContainer();
        // Worked: the DRY panel (8.5, 24.5, 75, 357) is contained by (8, 24, 76, 358); moving it 2
        // down and expanding it by 7 gives (1, 19, 90, 372), so the mask sits at (1, 19) and is 90
        // wide.
        const auto expectedArea = (panel + juce::Point<int> (0, 2)).expanded (7);
        EXPECT_EQ (juce::Point<float> (shadows[i].opTransform.getTranslationX(), shadows[i].opTransform.getTranslationY()),
                   expectedArea.getPosition().toFloat()) << i;
        EXPECT_EQ (shadows[i].image.getBounds().getWidth(), expectedArea.getWidth()) << i;
        EXPECT_EQ (shadows[i].fill.colour, juce::Colours::black.withAlpha (0.2f)) << i;
    }

    for (const auto& c : cols)
    {
        SCOPED_TRACE (c.caption);
        const auto* body = findFill (ops, roundedRectPath (c.panel, 8.0f));
        ASSERT_NE (body, nullptr);
        ASSERT_TRUE (body->hasGradient());
        const auto& gradient = *body->fill.gradient;
        EXPECT_FALSE (gradient.isRadial);
        EXPECT_EQ (gradient.point1, c.panel.getTopLeft());
        EXPECT_EQ (gradient.point2, c.panel.getBottomLeft());
        // Each stop is a fixed colour moved toward the column's accent, by 1 % at the top and 0.8
        // % in the middle and at the bottom.
        EXPECT_EQ (gradient.getColourAtPosition (0.0), juce::Colour (0xfff0eee7).interpolatedWith (c.accent, 0.01f));
        EXPECT_EQ (gradient.getColourAtPosition (0.5), juce::Colour (0xffeae7df).interpolatedWith (c.accent, 0.008f));
        EXPECT_EQ (gradient.getColourAtPosition (1.0), juce::Colour (0xffe3dfd6).interpolatedWith (c.accent, 0.008f));

        // Faint: no channel of the top moves by more than 1 % of the way.
        const auto top = gradient.getColourAtPosition (0.0);
        EXPECT_LE (std::abs ((int) top.getRed() - 0xf0), 3);
        EXPECT_LE (std::abs ((int) top.getBlue() - 0xe7), 3);

        // The edge is a 0.75-wide stroke of the panel's rounded outline at radius 8.
        const auto* edge = findFill (ops, roundedRectOutline (c.panel, 8.0f, 0.75f));
        ASSERT_NE (edge, nullptr);
        EXPECT_EQ (edge->colour, juce::Colour (0xffaaa59a).withAlpha (0.43f));

        // A highlight stroke inset by 0.7 and nudged up and to the left, with a slightly smaller
        // radius.
        const auto* highlight = findFill (ops, roundedRectOutline (c.panel.reduced (0.7f).translated (-0.15f, -0.25f),
                                                                   7.6f, 0.8f));
        ASSERT_NE (highlight, nullptr);
        EXPECT_EQ (highlight->colour, juce::Colour (0xfffffcf5).withAlpha (0.82f));

        const auto* sheen = findFill (ops, linePath ({ c.panel.getX() + 8.0f, c.panel.getY() + 1.1f,
                                                       c.panel.getRight() - 8.0f, c.panel.getY() + 1.1f },
                                                     0.8f));
        ASSERT_NE (sheen, nullptr);
        EXPECT_EQ (sheen->colour, juce::Colours::white.withAlpha (0.34f));
    }
}

TEST_F (EditorPaintTest, EachPanelShadowIsTheFrameworksDropShadowByteForByte)
{
    auto cols = columns();
    cols.push_back ({ { 408.5f, 24.5f, 203.0f, 357.0f }, {}, kMasterAccent, "MASTER", 418.0f });
    const auto shadows = ofKind (allOps, OpKind::clipToImageAlpha);
    ASSERT_EQ (shadows.size(), cols.size());

    // A radius-6 drop shadow offset 2 down; the editor's recorded mask must match this one in
    // transform, colour and every pixel.
    const juce::DropShadow framework (juce::Colours::black.withAlpha (0.2f), 6, { 0, 2 });
    for (size_t i = 0; i < shadows.size(); ++i)
    {
        SCOPED_TRACE (cols[i].caption);
        const auto expected = ofKind (recordDrawing (editor.getLocalBounds(), [&] (juce::Graphics& g)
                                                     { framework.drawForPath (g, roundedRectPath (cols[i].panel, 8.0f)); }),
                                      OpKind::clipToImageAlpha);
        ASSERT_EQ (expected.size(), 1u);
        EXPECT_EQ (shadows[i].opTransform, expected[0].opTransform);
        EXPECT_EQ (shadows[i].fill.colour, expected[0].fill.colour);
        EXPECT_TRUE (samePixels (shadows[i].image, expected[0].image));
    }
}

TEST_F (EditorPaintTest, ARepaintLeavesOutAPanelsEdgeStrokesOnlyWhereTheyPaintNoPixel)
{
    auto cols = columns();
    cols.push_back ({ { 408.5f, 24.5f, 203.0f, 357.0f }, {}, kMasterAccent, "MASTER", 418.0f });

    for (const auto& c : cols)
    {
        SCOPED_TRACE (c.caption);
        const auto p = c.panel;
        // The highlight, the edge and the sheen, the three strokes a repaint may leave out.
        const juce::Path strokes[] = {
            roundedRectOutline (p.reduced (0.7f).translated (-0.15f, -0.25f), 7.6f, 0.8f),
            roundedRectOutline (p, 8.0f, 0.75f),
            linePath ({ p.getX() + 8.0f, p.getY() + 1.1f, p.getRight() - 8.0f, p.getY() + 1.1f }, 0.8f),
        };

        // Where the strokes put paint, as the renderer covers pixels with nothing else clipping them.
        juce::Image coverage (juce::Image::SingleChannel, 620, 390, true, juce::SoftwareImageType());
        {
            juce::Graphics g (coverage);
            g.setColour (juce::Colours::white);
            for (const auto& stroke : strokes)
                g.fillPath (stroke);
        }

        // Every pixel of the four corner squares, and a line in from the middle of each side.
        const auto area = p.getSmallestIntegerContainer();
        std::vector<juce::Point<int>> probes;
        // A 12 by 12 square in each corner of the panel's integer box, 576 probes in all, plus 13
        // steps in from the middle of each side, starting one pixel outside the box.
        for (const auto corner : { area.getTopLeft(), area.getTopRight() - juce::Point<int> (12, 0),
                                   area.getBottomLeft() - juce::Point<int> (0, 12),
                                   area.getBottomRight() - juce::Point<int> (12, 12) })
            for (int dy = 0; dy < 12; ++dy)
                for (int dx = 0; dx < 12; ++dx)
                    probes.push_back (corner + juce::Point<int> (dx, dy));
        for (int d = -1; d < 12; ++d)
        {
            probes.push_back ({ area.getX() + d, area.getCentreY() });
            probes.push_back ({ area.getRight() - 1 - d, area.getCentreY() });
            probes.push_back ({ area.getCentreX(), area.getY() + d });
            probes.push_back ({ area.getCentreX(), area.getBottom() - 1 - d });
        }

        int leftOut = 0;
        for (const auto probe : probes)
        {
            // Each probe repaints the editor through a 1 by 1 clip. Where the edge stroke is left
            // out, the other two strokes must be left out as well, and the coverage image must
            // show that no stroke reaches that pixel.
            const auto drawn = recordDrawing (editor.getLocalBounds(), [&] (juce::Graphics& g)
                                              {
                                                  g.reduceClipRegion (probe.x, probe.y, 1, 1);
                                                  editor.paint (g);
                                              });
            if (findFill (drawn, strokes[1]) != nullptr)
                continue;
            ++leftOut;
            EXPECT_EQ (findFill (drawn, strokes[0]), nullptr);
            EXPECT_EQ (findFill (drawn, strokes[2]), nullptr);
            EXPECT_EQ (coverage.getPixelAt (probe.x, probe.y).getAlpha(), 0) << probe.toString();
        }
        // More than 200 probes must skip the strokes, so the test cannot pass by always drawing
        // them.
        EXPECT_GT (leftOut, 200);
    }

    // A meter's tick repaints only inside the bodies.
    for (auto* meter : Probe::meters (editor))
    {
        // Each meter's area in editor coordinates; a repaint clipped there must draw no panel's
        // edge.
        const auto area = editor.getLocalArea (meter, meter->getLocalBounds());
        const auto drawn = recordDrawing (editor.getLocalBounds(), [&] (juce::Graphics& g)
                                          {
                                              g.reduceClipRegion (area);
                                              editor.paint (g);
                                          });
        for (const auto& c : cols)
            EXPECT_EQ (findFill (drawn, roundedRectOutline (c.panel, 8.0f, 0.75f)), nullptr) << area.toString();
    }
}

TEST_F (EditorPaintTest, ARepaintInsideThePanelsSkipsTheBackgroundTheyHideWithoutChangingAPixel)
{
    juce::RectangleList<int> meters;
    for (auto* meter : Probe::meters (editor))
        meters.add (editor.getLocalArea (meter, meter->getLocalBounds()));
    // A region made of one meter alone, beside the region made of all of them.
    juce::RectangleList<int> oneMeter (editor.getLocalArea (&Probe::ioMeter (editor),
                                                            Probe::ioMeter (editor).getLocalBounds()));

    struct Case
    {
        const char* name;
        juce::AffineTransform transform;
        int width, height;
    };
    // The quarter turn swaps the image to 390 by 620 and is shifted 390 to the right to bring it
    // back into the image; the mirror is shifted 620 for the same reason.
    const Case cases[] {
        { "as painted", {}, 620, 390 },
        { "at twice the size", juce::AffineTransform::scale (2.0f), 1240, 780 },
        { "at 1.5 times", juce::AffineTransform::scale (1.5f), 930, 585 },
        { "mirrored", juce::AffineTransform::scale (-1.0f, 1.0f).translated (620.0f, 0.0f), 620, 390 },
        { "turned a quarter", juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi).translated (390.0f, 0.0f),
          390, 620 },
    };

    for (const auto& region : { meters, oneMeter })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + ", " + juce::String (region.getNumRectangles()) + " areas");
            // paint (true) fills the whole background under the clip first, and paint (false)
            // relies on the faceplate alone; equal pixels mean the background the faceplate skips
            // is wholly hidden.
            const auto paint = [&] (bool wholeBackgroundFirst)
            {
                juce::Image image (juce::Image::ARGB, c.width, c.height, true, juce::SoftwareImageType());
                juce::Graphics g (image);
                g.addTransform (c.transform);
                g.reduceClipRegion (region);
                if (wholeBackgroundFirst)
                    quilm::PanelBackground::paintInto (g, editor.getLocalBounds().toFloat(), Probe::theme (editor), 7, {});
                Probe::paintFaceplate (editor, g);
                return image;
            };

            // With the whole background under it, the editor's paint shows what a repaint must show.
            ASSERT_TRUE (samePixels (paint (false), paint (true)));
        }
}

TEST_F (EditorPaintTest, EachColumnLampIsAShadedDotInItsAccentAtTheStartOfItsTitleRow)
{
    for (const auto& c : columns())
    {
        SCOPED_TRACE (c.caption);
        const auto dot = c.lamp;

        // The shadow is a 6.4-pixel circle shifted 0.2 left and 0.4 down from the 6-pixel dot.
        const auto* shadow = findFill (ops, ellipsePath ({ dot.getX() - 0.2f, dot.getY() + 0.4f, 6.4f, 6.4f }));
        ASSERT_NE (shadow, nullptr);
        EXPECT_EQ (shadow->colour, juce::Colours::black.withAlpha (0.14f));

        const auto* body = findFill (ops, ellipsePath (dot));
        ASSERT_NE (body, nullptr);
        ASSERT_TRUE (body->hasGradient());
        EXPECT_FALSE (body->fill.gradient->isRadial);
        EXPECT_EQ (body->fill.gradient->point1, dot.getTopLeft());
        EXPECT_EQ (body->fill.gradient->point2, dot.getBottomRight());
        EXPECT_EQ (body->fill.gradient->getColourAtPosition (0.0), c.accent.brighter (0.36f));
        EXPECT_EQ (body->fill.gradient->getColourAtPosition (1.0), c.accent.darker (0.2f));

        // A 4.6-pixel highlight ring inset by 0.5 across and 0.45 down.
        const auto* ring = findFill (ops, ellipseOutline ({ dot.getX() + 0.5f, dot.getY() + 0.45f, 4.6f, 4.6f }, 0.7f));
        ASSERT_NE (ring, nullptr);
        EXPECT_EQ (ring->colour, juce::Colours::white.withAlpha (0.38f));

        const auto* outline = findFill (ops, ellipseOutline (dot, 0.6f));
        ASSERT_NE (outline, nullptr);
        EXPECT_EQ (outline->colour, juce::Colours::black.withAlpha (0.2f));
    }

    // The master panel has no lamp.
    EXPECT_EQ (filterOps (ops, [] (const RecordedOp& op)
                          { return op.hasGradient() && op.userBounds().getWidth() == 6.0f; })
                   .size(),
               5u);
}

TEST_F (EditorPaintTest, CaptionsSitInTheirRowsInTheirColoursAndFonts)
{
    for (const auto& c : columns())
    {
        const auto word = findWord (ops, c.caption, kTextStrong);
        ASSERT_TRUE (word.has_value()) << c.caption;
        // Each caption starts within a pixel of its column's x and sits on a baseline inside the
        // title row, between y 29 and 45.
        EXPECT_NEAR (word->origin.x, c.captionX, 1.0f) << c.caption;
        EXPECT_GT (word->origin.y, 29.0f);
        EXPECT_LT (word->origin.y, 45.0f);
        EXPECT_EQ (word->font.getHeight(), 9.5f);
        EXPECT_TRUE (word->font.isBold());
    }

    const auto input = findWord (ops, "INPUT", kTextDim);
    ASSERT_TRUE (input.has_value());
    // The INPUT word is placed by its centre, which must fall within a pixel of x 46.
    EXPECT_NEAR (input->origin.x + input->width / 2.0f, 12.0f + 34.0f, 1.0f);
    EXPECT_EQ (input->font.getHeight(), 9.0f);
    EXPECT_GT (input->origin.y, 88.0f);
    EXPECT_LT (input->origin.y, 98.0f);

    const auto master = findWord (ops, "MASTER", kTextStrong);
    ASSERT_TRUE (master.has_value());
    EXPECT_NEAR (master->origin.x, 418.0f, 1.0f);
    EXPECT_EQ (master->font.getHeight(), 10.0f);
    EXPECT_TRUE (master->font.isBold());

    // The knob captions stand centred in thirds of (416, 81, 188, 10).
    const char* const knobCaptions[] = { "IN", "OUT", "SC" };
    for (int i = 0; i < 3; ++i)
    {
        const auto word = findWord (ops, knobCaptions[i], kTextDim);
        ASSERT_TRUE (word.has_value()) << knobCaptions[i];
        EXPECT_EQ (word->font.getHeight(), 8.0f);
        EXPECT_GT (word->origin.y, 81.0f);
        EXPECT_LT (word->origin.y, 91.0f);
        // Worked: a third is about 62.67, so IN is centred at 416 + 31.33 = 447.33, OUT at 510 and
        // SC at 572.67.
        const float third = 188.0f / 3.0f;
        const float centre = 416.0f + third * ((float) i + 0.5f);
        // SC is centred using the width of the whole "SC HPF" text, which is drawn as one caption.
        const float textWidth = i == 2 ? word->font.getStringWidthFloat ("SC HPF") : word->width;
        EXPECT_NEAR (word->origin.x, centre - textWidth / 2.0f, 1.0f) << knobCaptions[i];
    }
}

TEST_F (EditorPaintTest, AMeterTickRepaintsItsAreasWithTheSamePixelsAndWithoutBlurringAnyShadow)
{
    juce::RectangleList<int> meters;
    for (auto* meter : Probe::meters (editor))
        meters.add (editor.getLocalArea (meter, meter->getLocalBounds()));

    for (const auto& area : meters)
    {
        // A repaint clipped to any single meter must make no alpha-mask clip, so a meter tick
        // never blurs a shadow.
        const auto clipped = recordDrawing (editor.getLocalBounds(), [&] (juce::Graphics& g)
                                            {
                                                g.reduceClipRegion (area);
                                                editor.paintEntireComponent (g, false);
                                            });
        EXPECT_TRUE (ofKind (clipped, OpKind::clipToImageAlpha).empty()) << "a shadow is blurred for " << area.toString();
    }

    // As the window's peer repaints after a tick: one pass clipped to the invalidated areas.
    const auto full = renderComponent (editor);
    // Painted once through the union of all meter areas, as the peer does after a tick.
    juce::Image partial (juce::Image::ARGB, 620, 390, true, juce::SoftwareImageType());
    {
        juce::Graphics g (partial);
        g.reduceClipRegion (meters);
        editor.paintEntireComponent (g, false);
    }
    int compared = 0;
    for (const auto& area : meters)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x, ++compared)
                ASSERT_EQ (partial.getPixelAt (x, y), full.getPixelAt (x, y)) << x << ", " << y;
    // The count has to exceed this bound, so an empty or nearly empty meter list cannot pass.
    EXPECT_GT (compared, 7 * 9 * 246);

    // A repaint that reaches a panel's edge still draws its shadow.
    const auto edge = recordDrawing (editor.getLocalBounds(), [&] (juce::Graphics& g)
                                     {
                                         // The clip (83, 200, 4, 10) covers x 83 to 87 and crosses
                                         // the DRY panel's right edge at 83.5, so that panel's
                                         // shadow must still be drawn.
                                         g.reduceClipRegion (83, 200, 4, 10);
                                         editor.paint (g);
                                     });
    EXPECT_FALSE (ofKind (edge, OpKind::clipToImageAlpha).empty());
}

TEST_F (EditorPaintTest, EachCaptionEndsInsideItsBoxSoARepaintOfAButtonBesideItKeepsEveryPixel)
{
    // "CHNL" measures 24.85 pixels in its font and its box is 24 wide: the framework would let it run
    // on into the solo button, so it is narrowed to the box; the shorter captions keep their width.
    const auto all = columns();
    for (int column = 0; column < 5; ++column)
    {
        const auto& c = all[(size_t) column];
        const auto box = Probe::captionArea (editor, column).toFloat();
        const auto word = findWord (ops, c.caption, kTextStrong);
        ASSERT_TRUE (word.has_value()) << c.caption;
        EXPECT_NEAR (word->origin.x, c.captionX, 0.5f) << c.caption;
        EXPECT_LE (word->origin.x + word->width, box.getRight() + 1.0e-3f) << c.caption;
        const auto natural = juce::Font (9.5f, juce::Font::bold).getStringWidthFloat (c.caption);
        // A caption that fits its box keeps its horizontal scale at 1; only a caption wider than
        // its box is squeezed.
        if (natural <= box.getWidth())
        {
            EXPECT_EQ (word->font.getHorizontalScale(), 1.0f) << c.caption;
        }
    }

    // A title-row button that changes repaints only its own bounds, and the editor's paint under it
    // must come out as a full paint draws it there.
    std::vector<juce::Component*> buttons { &Probe::dryMute (editor) };
    for (int k = 0; k < 4; ++k)
    {
        buttons.push_back (&Probe::solo (editor, k));
        buttons.push_back (&Probe::mute (editor, k));
    }
    // The reference every button's clipped repaint is compared with, pixel by pixel inside the
    // button's bounds.
    const auto full = renderComponent (editor);
    for (auto* button : buttons)
    {
        const auto area = button->getBounds();
        juce::Image partial (juce::Image::ARGB, 620, 390, true, juce::SoftwareImageType());
        {
            juce::Graphics g (partial);
            g.reduceClipRegion (area);
            editor.paintEntireComponent (g, false);
        }
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                ASSERT_EQ (partial.getPixelAt (x, y), full.getPixelAt (x, y)) << x << ", " << y;
    }
}

TEST_F (EditorPaintTest, WhileAudioPlaysEveryFrameTheMetersRepaintEqualsAWholeRepaint)
{
    // Three seconds of drum hits through the processor, the meters ticked at their pace; after each
    // tick the window repaints what the meters asked for over the frame before, as its peer does.
    processor.setPlayConfigDetails (2, 2, 48000.0, 400);
    // Stereo at 48 kHz in blocks of 400 samples.
    processor.prepareToPlay (48000.0, 400);
    RepaintRecorder recorder (editor);
    auto screen = renderComponent (editor);
    // Clears whatever was invalidated during setup, so the first tick's region holds only what the
    // meters asked for.
    recorder.takeRegion();

    juce::AudioBuffer<float> buffer (2, 400);
    juce::MidiBuffer midi;
    int partial = 0;
    // Worked: 360 blocks of 400 samples make 144000 samples, three seconds at 48 kHz; ticking
    // after every fourth block gives 90 ticks, one each 1600 samples.
    for (int block = 0; block < 360; ++block)
    {
        for (int i = 0; i < 400; ++i)
        {
            const auto s = driveSample (block * 400 + i, 48000.0);
            buffer.setSample (0, i, s);
            // The right channel carries the same hits at 0.8 of the left channel's level.
            buffer.setSample (1, i, 0.8f * s);
        }
        processor.processBlock (buffer, midi);
        if (block % 4 != 3)
            continue;

        Probe::tickMeters (editor);
        // The recorder repaints the area the editor invalidated into the kept screen image, which
        // must then equal a fresh whole render.
        const auto region = recorder.repaintInto (screen);
        // A tick counts as partial when it repainted something but not the whole dry meter.
        if (! region.isEmpty() && ! region.containsRectangle (editor.getLocalArea (&Probe::dryMeter (editor),
                                                                                   Probe::dryMeter (editor).getLocalBounds())))
            ++partial;
        ASSERT_TRUE (samePixels (screen, renderComponent (editor))) << "block " << block;
    }
    // The programme moves the meters on most ticks, by a few segments at a time.
    EXPECT_GT (partial, 45) << partial << " of 90 ticks";
    writePng (screen, juce::File (QUENDLE_TEST_OUTPUT_DIR).getChildFile ("editor-after-playing.png"));
}

TEST_F (EditorPaintTest, ItsKeptPictureGivesEveryPixelAWholeFreshPaintGivesAtEachScaleAndOverAnyRegion)
{
    juce::RectangleList<int> meters;
    for (auto* meter : Probe::meters (editor))
        meters.add (editor.getLocalArea (meter, meter->getLocalBounds()));
    // The whole editor, all the meters, a strip across the DRY panel's right edge and a part of
    // the header.
    const juce::RectangleList<int> regions[] = { juce::RectangleList<int> (editor.getLocalBounds()), meters,
                                                 juce::RectangleList<int> ({ 83, 200, 4, 10 }),
                                                 juce::RectangleList<int> ({ 300, 0, 200, 60 }) };

    for (const auto scale : { 1.0f, 1.5f, 2.0f, 3.0f })
    {
        // Worked: at 1.5 times the 620 by 390 editor becomes a 930 by 585 image.
        const auto size = (editor.getLocalBounds().toFloat() * scale).getSmallestIntegerContainer();
        const auto paint = [&] (const juce::RectangleList<int>* region)
        {
            juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true, juce::SoftwareImageType());
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            // Null paints the whole faceplate for reference; any other region paints the editor
            // under that clip.
            if (region == nullptr)
            {
                Probe::paintFaceplate (editor, g);
            }
            else
            {
                g.reduceClipRegion (*region);
                editor.paint (g);
            }
            return image;
        };

        const auto whole = paint (nullptr);
        for (const auto& region : regions)
        {
            SCOPED_TRACE (juce::String (scale) + " times, " + region.getBounds().toString());
            const auto copied = paint (&region);
            // Pixels wholly inside the region; those its edges cut at 1.5 times are partly covered.
            for (const auto& r : region)
            {
                const auto device = r.toFloat() * scale;
                // Only pixels wholly inside the scaled region are compared. Worked: at 1.5 times,
                // x 83 maps to 124.5, so comparison starts at pixel 125.
                for (auto y = (int) std::ceil (device.getY()); y < (int) std::floor (device.getBottom()); ++y)
                    for (auto x = (int) std::ceil (device.getX()); x < (int) std::floor (device.getRight()); ++x)
                        ASSERT_EQ (copied.getPixelAt (x, y), whole.getPixelAt (x, y)) << x << ", " << y;
            }
        }
    }
}
