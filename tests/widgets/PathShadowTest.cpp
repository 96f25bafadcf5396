/*
 * Checks that quilm::drawPathShadow and quilm::blurShadowMask reproduce juce::DropShadow exactly.
 * Some tests paint both versions onto the same seeded noisy backdrop and compare the pixels.
 * Others record the graphics context calls each version makes and compare them one by one,
 * including the alpha mask passed to clipToImageAlpha. The blur tests get the framework's blur on
 * its own by drawing an image shadow and taking the one mask it hands to the context. That mask is
 * compared byte for byte with blurShadowMask run on a copy of the same input.
 */
#include "widgets/PathShadow.h"

#include "support/ImageAssertions.h"
#include "support/RecordingGraphicsContext.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quendle::testing;

namespace
{
// Every pixel test paints onto a backdrop of this size, so the pixel counts from different paints
// compare position for position.
const juce::Rectangle<int> kCanvas { 0, 0, 96, 80 };

/** A backdrop with every channel varying, so a blend that differs by one step shows. */
juce::Image noisyBackdrop (juce::Rectangle<int> size, juce::int64 seed)
{
    juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true, juce::SoftwareImageType());
    // A fixed seed gives identical pixels on every call, so two paints over this backdrop differ
    // only by what they drew.
    juce::Random random (seed);
    // Alpha is 128 plus nextInt (128), which is 0 to 127, so it runs from 128 to 255: every pixel
    // is at least half opaque, and a shadow blended over it moves its bytes.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) (128 + random.nextInt (128))));
    return image;
}

juce::Image paintOnBackdrop (const std::function<void (juce::Graphics&)>& paint)
{
    // Seed 7 is used for every paint, including the untouched reference, so all of them start from
    // the same pixels.
    auto image = noisyBackdrop (kCanvas, 7);
    juce::Graphics g (image);
    paint (g);
    return image;
}

// Reads b at a's coordinates, so callers pass two images of the same size. Each position whose
// ARGB value differs counts once.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

juce::Path roundedRectangle (float x, float y, float w, float h, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (x, y, w, h, corner);
    return p;
}

juce::Path ellipse (float x, float y, float w, float h)
{
    juce::Path p;
    p.addEllipse (x, y, w, h);
    return p;
}

juce::Path star()
{
    juce::Path p;
    // A five-pointed star centred off the pixel grid, with inner radius 9, outer radius 27.5 and a
    // start angle of 0.3 radians, so its sharp points fall between pixels.
    p.addStar ({ 47.3f, 38.6f }, 5, 9.0f, 27.5f, 0.3f);
    return p;
}

juce::Path hairline()
{
    juce::Path p;
    // At 0.6 thick, this line is thinner than a pixel, so the mask holds only partial coverage
    // along a diagonal.
    p.addLineSegment ({ 10.2f, 12.7f, 81.4f, 66.1f }, 0.6f);
    return p;
}

/** The calls a shadow makes on the context, after setUp has set the clip and transform. */
Ops recordShadow (bool framework, const juce::DropShadow& shadow, const juce::Path& path,
                  const std::function<void (juce::Graphics&)>& setUp)
{
    // The recording area is 300 by 200, larger than kCanvas, so transformed or offset shadows
    // still record in full. setUp runs before the shadow, so its clip and transform apply to every
    // recorded shadow call.
    return recordDrawing ({ 0, 0, 300, 200 }, [&] (juce::Graphics& g)
                          {
                              setUp (g);
                              if (framework)
                                  shadow.drawForPath (g, path);
                              else
                                  quilm::drawPathShadow (g, shadow, path);
                          });
}

::testing::AssertionResult sameCalls (const Ops& actual, const Ops& expected)
{
    // The call counts must match first. Then each call must match in kind, colour, both transforms
    // and rect, and a failure reports the index of the first call that differs.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " calls, not " << expected.size();
    for (size_t i = 0; i < actual.size(); ++i)
    {
        const auto& a = actual[i];
        const auto& e = expected[i];
        if (a.kind != e.kind || a.colour != e.colour || a.transform != e.transform || a.opTransform != e.opTransform
            || a.rect != e.rect)
            return ::testing::AssertionFailure() << "call " << i << ": " << toString (a.kind) << " differs from "
                                                 << toString (e.kind);
        // Masks are compared pixel for pixel only when at least one of the two calls carries an
        // image. Calls without images pass on the other fields alone.
        if (a.image.isValid() || e.image.isValid())
            if (const auto masks = samePixels (a.image, e.image); ! masks)
                return ::testing::AssertionFailure() << "call " << i << ": " << masks.message();
    }
    return ::testing::AssertionSuccess();
}

// One shape and clip to paint, with the expected outcome. Every case is run under each radius and
// offset in the sweep.
struct ShadowCase
{
    const char* name;
    juce::Path path;
    juce::Rectangle<int> clip; // empty: the whole canvas
    // Whether painting must change at least one backdrop pixel; a false value demands that no
    // pixel changes.
    bool drawsSomething;
};

std::vector<ShadowCase> shadowCases()
{
    // The pill is shared by the clip cases, so each clip cuts the same shape in a different place.
    const auto pill = roundedRectangle (20.5f, 15.5f, 50.0f, 24.0f, 12.0f);
    // For "far outside the clip", the 10 by 10 square spreads at most 3 pixels of offset plus
    // radius 8 plus 1 past its edge, reaching about 22, which never meets the clip starting at 60.
    // That is why it expects nothing drawn.
    return {
        { "panel", roundedRectangle (12.5f, 9.5f, 60.0f, 55.0f, 8.0f), {}, true },
        { "pill", pill, {}, true },
        { "ellipse", ellipse (30.3f, 20.7f, 33.1f, 21.9f), {}, true },
        { "star", star(), {}, true },
        { "thin diagonal", hairline(), {}, true },
        { "past the canvas edge", roundedRectangle (-6.0f, 50.0f, 40.0f, 60.0f, 5.0f), {}, true },
        { "clip cutting the shadow's left half", pill, { 45, 0, 51, 80 }, true },
        { "clip inside the shape", pill, { 30, 20, 6, 5 }, true },
        { "clip along the bottom edge only", pill, { 0, 38, 96, 4 }, true },
        { "clip through the rounded end", pill, { 66, 0, 30, 80 }, true },
        { "a single pixel of shape", roundedRectangle (40.0f, 40.0f, 1.0f, 1.0f, 0.0f), {}, true },
        { "far outside the clip", roundedRectangle (0.0f, 0.0f, 10.0f, 10.0f, 2.0f), { 60, 60, 20, 20 }, false },
        { "an empty path", juce::Path(), {}, false },
    };
}
} // namespace

// 13 cases, 8 radii and 4 offsets give 416 combinations. Each one is painted twice over the same
// backdrop.
TEST (PathShadow, PaintsTheFrameworksDropShadowPixelForPixelForEveryShapeRadiusOffsetAndClip)
{
    // The offsets include a zero offset and negative components, so the shadow moves in every
    // direction relative to its path.
    const juce::Point<int> offsets[] = { { 0, 0 }, { 0, 2 }, { 3, -1 }, { -2, 1 } };
    // The backdrop with nothing drawn, used to check whether a case left any mark.
    const auto untouched = paintOnBackdrop ([] (juce::Graphics&) {});

    for (const auto& c : shadowCases())
        for (int radius = 1; radius <= 8; ++radius)
            for (const auto offset : offsets)
            {
                SCOPED_TRACE (juce::String (c.name) + ", radius " + juce::String (radius) + ", offset "
                              + offset.toString());
                const juce::DropShadow shadow (juce::Colour (0x9a102030), radius, offset);
                const auto paintWith = [&] (bool framework)
                {
                    return paintOnBackdrop ([&] (juce::Graphics& g)
                                            {
                                                // An empty clip field means the whole canvas, so no
                                                // clip region is set.
                                                if (! c.clip.isEmpty())
                                                    g.reduceClipRegion (c.clip);
                                                if (framework)
                                                    shadow.drawForPath (g, c.path);
                                                else
                                                    quilm::drawPathShadow (g, shadow, c.path);
                                            });
                };

                const auto ours = paintWith (false);
                // ASSERT stops at the first combination that mismatches, and SCOPED_TRACE names
                // its case, radius and offset.
                ASSERT_TRUE (samePixels (ours, paintWith (true)));
                if (c.drawsSomething)
                    EXPECT_GT (differingPixels (ours, untouched), 0);
                else
                    EXPECT_EQ (differingPixels (ours, untouched), 0);
            }
}

// Under an origin of (13, 7) and a scale of 1.5, both versions must issue one mask through
// clipToImageAlpha. Their whole call sequences, including transforms and mask pixels, must be
// identical.
TEST (PathShadow, HandsTheSameMaskToTheSameImageCallUnderAnOriginAndAScale)
{
    const juce::DropShadow shadow (juce::Colours::black.withAlpha (0.2f), 6, { 0, 2 });
    const auto panel = roundedRectangle (8.5f, 24.5f, 75.0f, 57.0f, 8.0f);
    const auto ours = recordShadow (false, shadow, panel, [] (juce::Graphics& g)
                                    {
                                        g.setOrigin ({ 13, 7 });
                                        g.addTransform (juce::AffineTransform::scale (1.5f));
                                    });

    // Exactly one clipToImageAlpha call is required, so the comparison below cannot pass on two
    // empty recordings.
    ASSERT_EQ (ofKind (ours, OpKind::clipToImageAlpha).size(), 1u);
    EXPECT_TRUE (sameCalls (ours, recordShadow (true, shadow, panel, [] (juce::Graphics& g)
                                                {
                                                    g.setOrigin ({ 13, 7 });
                                                    g.addTransform (juce::AffineTransform::scale (1.5f));
                                                })));
}

TEST (PathShadow, DrawsAMaskDownToThreeByThreeAndNothingWhenEitherSideIsTwoOrLess)
{
    const auto square = roundedRectangle (0.0f, 0.0f, 10.0f, 10.0f, 2.0f);
    const juce::Point<int> offsets[] = { { 0, 0 }, { 2, 3 } };
    const juce::Rectangle<int> maskSizes[] = { { 3, 3 }, { 4, 3 }, { 3, 2 }, { 2, 3 }, { 2, 2 } };

    for (int radius = 1; radius <= 8; ++radius)
        for (const auto offset : offsets)
            for (const auto size : maskSizes)
            {
                SCOPED_TRACE ("radius " + juce::String (radius) + ", offset " + offset.toString() + ", mask "
                              + size.toString());
                const juce::DropShadow shadow (juce::Colours::black, radius, offset);

                // A clip whose widened bounds overlap the shadow's area by just the mask's size, at its
                // lower right corner.
                const auto area = (square.getBounds().getSmallestIntegerContainer() + offset).expanded (radius + 1);
                // Worked example with radius 1, offset (2, 3) and a 3 by 3 mask. The area is (2,
                // 3, 10, 10) expanded by 2, giving (0, 1, 14, 14), with right edge 14 and bottom
                // 15. The clip starts at (14 - 3 + 2, 15 - 3 + 2) = (13, 14). Widened by 2, it
                // starts at (11, 12), which covers the area's last 3 columns and rows.
                const juce::Rectangle<int> clip (area.getRight() - size.getWidth() + radius + 1,
                                                 area.getBottom() - size.getHeight() + radius + 1, 5, 5);
                const auto clipTo = [clip] (juce::Graphics& g) { g.reduceClipRegion (clip); };

                const auto ours = recordShadow (false, shadow, square, clipTo);
                const auto masks = ofKind (ours, OpKind::clipToImageAlpha);
                // Masks of 3 by 3 or larger must come out at exactly the overlap size. If either
                // side is 2 or less, nothing at all is drawn. Either way, the framework must make
                // the same calls.
                if (size.getWidth() > 2 && size.getHeight() > 2)
                {
                    ASSERT_EQ (masks.size(), 1u);
                    EXPECT_EQ (masks[0].image.getBounds(), size);
                }
                else
                {
                    EXPECT_TRUE (drawingsOf (ours).empty());
                    EXPECT_TRUE (masks.empty());
                }
                EXPECT_TRUE (sameCalls (ours, recordShadow (true, shadow, square, clipTo)));
            }
}

namespace
{
/** The framework's blur, reached through drawForImage, which draws the mask it blurred. */
juce::Image frameworkBlur (const juce::Image& mask, int radius)
{
    // The 300 by 300 area holds the largest mask, 64 by 40, with room for its blurred border. The
    // shadow has zero offset, so the captured mask is the blur alone.
    const auto drawn = recordDrawing ({ 0, 0, 300, 300 }, [&] (juce::Graphics& g)
                                      { juce::DropShadow (juce::Colours::black, radius, {}).drawForImage (g, mask); });
    const auto masks = ofKind (drawn, OpKind::clipToImageAlpha);
    // If the drawing did not produce exactly one mask, an invalid image is returned.
    return masks.size() == 1 ? masks[0].image : juce::Image();
}

juce::Image oursBlur (const juce::Image& mask, int radius)
{
    // blurShadowMask changes the image it is given, so it works on a copy. The caller's mask then
    // stays the same input for frameworkBlur.
    auto blurred = mask.createCopy();
    quilm::blurShadowMask (blurred, radius);
    return blurred;
}

// Only the alpha carries into the single-channel mask. nextInt (256) covers every value from 0 to
// 255.
void setNoisyRow (juce::Image& mask, int y, juce::Random& random)
{
    for (int x = 0; x < mask.getWidth(); ++x)
        mask.setPixelAt (x, y, juce::Colours::white.withAlpha ((juce::uint8) random.nextInt (256)));
}
} // namespace

// Sizes include 3-wide and 3-tall strips, a few odd sizes and larger rectangles. Each size runs
// against radii 1 to 8.
TEST (PathShadow, BlursANoisyMaskToTheFrameworksBytesDownToThreeByThree)
{
    // Noise reaches every rounding case the smooth edges of a filled path may miss.
    const juce::Rectangle<int> sizes[] = { { 3, 3 }, { 3, 17 }, { 17, 3 }, { 4, 5 }, { 31, 29 }, { 64, 40 } };
    // One generator is shared across the loop, so every size and radius gets different noise. The
    // whole sequence still repeats from seed 99.
    juce::Random random (99);

    for (const auto size : sizes)
        for (int radius = 1; radius <= 8; ++radius)
        {
            SCOPED_TRACE (size.toString() + ", radius " + juce::String (radius));
            juce::Image mask (juce::Image::SingleChannel, size.getWidth(), size.getHeight(), true);
            for (int y = 0; y < size.getHeight(); ++y)
                setNoisyRow (mask, y, random);

            ASSERT_TRUE (samePixels (oursBlur (mask, radius), frameworkBlur (mask, radius)));
        }
}

TEST (PathShadow, BlursRunsOfEqualRowsOfEveryLengthToTheFrameworksBytes)
{
    // Runs of one noisy row repeated, each as long as the last plus one, from a single row to longer
    // than any blur reaches; the first run starts at the top edge and the last ends at the bottom.
    juce::Random random (5);
    // A 3-wide mask sits at the smallest size the blur handles, while 37 columns give a wide row.
    // Both are swept over radii 1 to 8.
    for (const int width : { 3, 37 })
        for (int radius = 1; radius <= 8; ++radius)
        {
            SCOPED_TRACE ("width " + juce::String (width) + ", radius " + juce::String (radius));
            std::vector<int> runs;
            // For radius 2, the runs are 1 to 11 long, then 2, then 12. The height is 66 + 2 + 12
            // = 80 rows. The last run of 6 × radius rows ends at the bottom edge.
            for (int length = 1; length <= 4 * radius + 3; ++length)
                runs.push_back (length);
            runs.push_back (2);
            runs.push_back (6 * radius);

            int height = 0;
            for (const auto length : runs)
                height += length;
            juce::Image mask (juce::Image::SingleChannel, width, height, true);
            int y = 0;
            for (const auto length : runs)
            {
                setNoisyRow (mask, y, random);
                // Copies the new noisy row into the rest of its run, so each run holds equal rows.
                for (int k = 1; k < length; ++k)
                    for (int x = 0; x < width; ++x)
                        mask.setPixelAt (x, y + k, mask.getPixelAt (x, y));
                y += length;
            }

            // Both blurs start from the same mask, so any byte that differs comes from the blur
            // itself.
            ASSERT_TRUE (samePixels (oursBlur (mask, radius), frameworkBlur (mask, radius)));
        }
}
