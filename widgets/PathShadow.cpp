#include "widgets/PathShadow.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace quilm
{
namespace
{
// The rounded mean of three neighbours. At an end there are only two, still divided by three: that
// darkening of the edges is part of the framework's look. The sum is at most 766, so 16 bits hold
// it and the compiler can run many of these side by side.
inline std::uint8_t meanOfThree (std::uint16_t a, std::uint16_t b, std::uint16_t c) noexcept
{
    return static_cast<std::uint8_t> (static_cast<std::uint16_t> (a + b + c + 1) / 3);
}

/** One pass along a row of n > 2 values: out from in, which must not overlap. */
void averageAlongRow (const std::uint8_t* in, std::uint8_t* out, int n) noexcept
{
    out[0] = meanOfThree (in[0], in[1], 0);
    for (int i = 1; i < n - 1; ++i)
        out[i] = meanOfThree (in[i - 1], in[i], in[i + 1]);
    out[n - 1] = meanOfThree (in[n - 2], in[n - 1], 0);
}

/** One pass across three rows of width values: out = mean of above, centre and below. */
void averageAcrossRows (const std::uint8_t* above, const std::uint8_t* centre, const std::uint8_t* below,
                        std::uint8_t* out, int width) noexcept
{
    for (int x = 0; x < width; ++x)
        out[x] = meanOfThree (above[x], centre[x], below[x]);
}

bool sameRow (const std::uint8_t* a, const std::uint8_t* b, int width) noexcept
{
    return std::memcmp (a, b, (size_t) width) == 0;
}

// A filled shape's mask repeats the same row down its straight sides, and an equal row blurs to the
// same result, so it is copied from the row above instead of blurred again.
void blurRows (const juce::Image::BitmapData& bm, int passes)
{
    const auto width = bm.width;
    std::vector<std::uint8_t> spare ((size_t) width), previous ((size_t) width);
    for (int y = 0; y < bm.height; ++y)
    {
        auto* row = bm.getLinePointer (y);
        if (y > 0 && sameRow (row, previous.data(), width))
        {
            std::copy (row - bm.lineStride, row - bm.lineStride + width, row);
            continue;
        }
        std::copy (row, row + width, previous.data());

        auto* from = row;
        auto* to = spare.data();
        for (int i = 0; i < passes; ++i)
        {
            averageAlongRow (from, to, width);
            std::swap (from, to);
        }
        if (from != row)
            std::copy (from, from + width, row);
    }
}

/** The column passes over rows [first, last), between two rows that stay as they are: top and
    bottom (a row of zeros past the image's edge). Each pass reads the rows as they were before it,
    so every row is kept in a copy before it is overwritten. */
void blurColumnsBetween (const juce::Image::BitmapData& bm, int first, int last, const std::uint8_t* top,
                         const std::uint8_t* bottom, int passes)
{
    const auto width = bm.width;
    std::vector<std::uint8_t> kept[2] { std::vector<std::uint8_t> ((size_t) width),
                                        std::vector<std::uint8_t> ((size_t) width) };
    for (int i = 0; i < passes; ++i)
    {
        const auto* above = top;
        for (int y = first, k = 0; y < last; ++y, k ^= 1)
        {
            auto* row = bm.getLinePointer (y);
            auto* before = kept[k].data();
            std::copy (row, row + width, before);
            averageAcrossRows (above, before, y + 1 < last ? bm.getLinePointer (y + 1) : bottom, row, width);
            above = before;
        }
    }
}

// A row inside a run of equal rows reaching passes rows up and down stays as it is: the mean of three
// equal values is that value, and a change at the run's ends (or at the image's edge) moves in by
// only one row per pass. So only the bands of rows between such steady rows are blurred.
void blurColumns (const juce::Image::BitmapData& bm, int passes)
{
    const auto width = bm.width, height = bm.height;
    const std::vector<std::uint8_t> zeros ((size_t) width, 0);

    // equalRunAbove[y]: how many rows directly above y equal it.
    std::vector<int> equalRunAbove ((size_t) height, 0);
    for (int y = 1; y < height; ++y)
        if (sameRow (bm.getLinePointer (y), bm.getLinePointer (y - 1), width))
            equalRunAbove[(size_t) y] = equalRunAbove[(size_t) y - 1] + 1;

    const auto steady = [&] (int y)
    {
        const auto lowest = y + passes;
        return lowest < height && equalRunAbove[(size_t) lowest] >= 2 * passes;
    };

    for (int y = 0; y < height;)
    {
        if (steady (y))
        {
            ++y;
            continue;
        }
        const auto first = y;
        while (y < height && ! steady (y))
            ++y;
        blurColumnsBetween (bm, first, y, first > 0 ? bm.getLinePointer (first - 1) : zeros.data(),
                            y < height ? bm.getLinePointer (y) : zeros.data(), passes);
    }
}
} // namespace

void blurShadowMask (juce::Image& mask, int radius)
{
    jassert (mask.getFormat() == juce::Image::SingleChannel);
    const juce::Image::BitmapData bm (mask, juce::Image::BitmapData::readWrite);
    jassert (bm.pixelStride == 1 && bm.width > 2 && bm.height > 2);

    const auto passes = 2 * radius;
    blurRows (bm, passes);
    blurColumns (bm, passes);
}

void drawPathShadow (juce::Graphics& g, const juce::DropShadow& shadow, const juce::Path& path)
{
    jassert (shadow.radius > 0);

    const auto area = (path.getBounds().getSmallestIntegerContainer() + shadow.offset)
                          .expanded (shadow.radius + 1)
                          .getIntersection (g.getClipBounds().expanded (shadow.radius + 1));

    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return;

    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics maskGraphics (mask);
        maskGraphics.setColour (juce::Colours::white);
        maskGraphics.fillPath (path, juce::AffineTransform::translation ((float) (shadow.offset.x - area.getX()),
                                                                         (float) (shadow.offset.y - area.getY())));
    }

    blurShadowMask (mask, shadow.radius);

    g.setColour (shadow.colour);
    g.drawImageAt (mask, area.getX(), area.getY(), true);
}
} // namespace quilm
