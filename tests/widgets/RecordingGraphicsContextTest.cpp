/*
 * Tests the recording graphics context used by the widget tests. Each test draws through
 * recordDrawing and reads the result back through drawingsOf or textRuns. They check that a
 * drawing call arrives with its colour, opacity, device transform, save depth and text intact.
 */
#include "support/RecordingGraphicsContext.h"

#include "widgets/FontOptions.h"

#include <gtest/gtest.h>

using namespace quendle::testing;

namespace
{
const juce::Colour kInk { 0xff204060 };
}

// A thick drawLine must record as a single fill whose path matches linePath at the same thickness
// and not at another. The fill also carries the current opacity in its colour.
TEST (RecordingGraphicsContext, ThickLineArrivesAsTheFilledSegmentPathInTheColourAtTheCurrentOpacity)
{
    const auto ops = recordDrawing ({ 0, 0, 100, 100 }, [] (juce::Graphics& g)
                                    {
                                        g.setColour (kInk);
                                        g.setOpacity (0.5f);
                                        g.drawLine (10.0f, 20.0f, 60.0f, 20.0f, 2.0f);
                                    });

    const auto drawn = drawingsOf (ops);
    ASSERT_EQ (drawn.size(), 1u);
    EXPECT_TRUE (fillsPath (drawn[0], linePath ({ 10.0f, 20.0f, 60.0f, 20.0f }, 2.0f)));
    EXPECT_FALSE (fillsPath (drawn[0], linePath ({ 10.0f, 20.0f, 60.0f, 20.0f }, 1.0f)));
    // An opaque ink at opacity 0.5 gives the recorded colour an alpha of 0.5.
    EXPECT_EQ (drawn[0].colour, kInk.withAlpha (0.5f));
}

// Inside the saved state, the origin (10, 5) and scale 2 map the rect (1, 1, 3, 3) to (1×2+10,
// 1×2+5, 6, 6) = (12, 7, 6, 6). After the restore, the same rect lands unmapped in the first
// colour at depth 0. The ellipse is clipped away, so only two fills remain.
TEST (RecordingGraphicsContext, TransformAndClipFollowSaveAndRestore)
{
    const auto ops = recordDrawing ({ 0, 0, 100, 100 }, [] (juce::Graphics& g)
                                    {
                                        g.setColour (kInk);
                                        {
                                            const juce::Graphics::ScopedSaveState saved (g);
                                            g.setOrigin (10, 5);
                                            g.addTransform (juce::AffineTransform::scale (2.0f));
                                            g.fillRect (juce::Rectangle<float> (1.0f, 1.0f, 3.0f, 3.0f));
                                            g.setColour (juce::Colours::red);
                                            g.reduceClipRegion (200, 200, 10, 10); // outside the area
                                            g.fillEllipse (0.0f, 0.0f, 5.0f, 5.0f); // skipped: clip is empty
                                        }
                                        g.fillRect (juce::Rectangle<float> (1.0f, 1.0f, 3.0f, 3.0f));
                                    });

    const auto fills = drawingsOf (ops);
    // On failure, describe lists every recorded op, which shows what arrived in place of the two
    // fills.
    ASSERT_EQ (fills.size(), 2u) << describe (ops);
    EXPECT_EQ (fills[0].deviceBounds(), juce::Rectangle<float> (12.0f, 7.0f, 6.0f, 6.0f));
    EXPECT_EQ (fills[1].deviceBounds(), juce::Rectangle<float> (1.0f, 1.0f, 3.0f, 3.0f));
    EXPECT_EQ (fills[1].colour, kInk);
    EXPECT_EQ (fills[1].depth, 0);
    EXPECT_EQ (fills[0].depth, 1);
}

// Each drawText call reads back as one run with its own text, font height, boldness and colour.
// The centred "+6" in a 200-wide box lands with its centre near x = 100.
TEST (RecordingGraphicsContext, GlyphsReadBackAsTextRunsWithFontColourAndSpaces)
{
    const auto ops = recordDrawing ({ 0, 0, 200, 40 }, [] (juce::Graphics& g)
                                    {
                                        g.setFont (quilm::FontOptions (11.0f, juce::Font::bold));
                                        g.setColour (kInk);
                                        g.drawText ("Gain -3.5 dB", juce::Rectangle<float> (0, 0, 200, 20),
                                                    juce::Justification::centredLeft, true);
                                        g.setFont (quilm::FontOptions (8.5f));
                                        g.setColour (juce::Colours::white);
                                        g.drawText ("+6", juce::Rectangle<float> (0, 20, 200, 20),
                                                    juce::Justification::centred, true);
                                    });

    const auto runs = textRuns (ops);
    ASSERT_EQ (runs.size(), 2u) << describe (ops);
    EXPECT_EQ (runs[0].text, "Gain -3.5 dB");
    EXPECT_FLOAT_EQ (runs[0].font.getHeight(), 11.0f);
    EXPECT_TRUE (runs[0].font.isBold());
    EXPECT_EQ (runs[0].colour, kInk);
    EXPECT_EQ (runs[1].text, "+6");
    EXPECT_FLOAT_EQ (runs[1].font.getHeight(), 8.5f);
    EXPECT_FALSE (runs[1].font.isBold());
    EXPECT_NEAR (runs[1].bounds.getCentreX(), 100.0f, 0.5f);
}
