/*
 * Lays out two BarMeter children side by side, with a dB scale column between them and a caption
 * row underneath, and passes every display setting on to both bars. resized places the bars from
 * layoutFor. paint draws the scale marks lined up with the left bar's fill area, and the captions
 * under the bars' current bounds, so it depends on resized having placed them. The range, theme
 * and captions are also stored here because paint draws the scale and captions from them.
 */
#include "widgets/StereoBarMeter.h"

#include "widgets/Detail.h"
#include "widgets/FontOptions.h"
#include "widgets/Shades.h"

namespace quilm
{
namespace
{
// layoutFor takes this many pixels from the bottom for the captions, and paint draws them inside
// it.
constexpr int kCaptionRowHeight = 13;
constexpr int kMinimumScaleWidth = 22;
constexpr float kTextHeight = 9.0f;
constexpr int kScaleMarksDb[] = { 0, -3, -6, -10, -20, -40, -60 };
} // namespace

StereoBarMeter::StereoBarMeter()
{
    addAndMakeVisible (left);
    addAndMakeVisible (right);
}

StereoBarMeter::~StereoBarMeter() = default;

StereoBarMeter::Layout StereoBarMeter::layoutFor (juce::Rectangle<int> bounds)
{
    Layout layout;
    const auto w = bounds.getWidth();
    layout.captions = bounds.removeFromBottom (kCaptionRowHeight);
    // For example, w = 200 gives a scale of max(22, 50) = 50, so the left bar is 75 and the right
    // bar 75. With w = 61 the scale is 22, the left bar (61 - 22) / 2 = 19, and the right bar gets
    // the leftover 20, so the odd pixel goes right.
    const auto scaleWidth = juce::jmax (kMinimumScaleWidth, w / 4);
    // Narrower than the scale column the bars get nothing, rather than a negative width.
    layout.left = bounds.removeFromLeft (juce::jmax (0, (w - scaleWidth) / 2));
    layout.right = bounds.removeFromRight (juce::jmax (0, bounds.getWidth() - scaleWidth));
    layout.scale = bounds;
    return layout;
}

juce::Range<float> StereoBarMeter::scaleSpanFor (juce::Rectangle<int> leftBar, bool withClipLed, float ledFraction)
{
    const auto content = BarMeter::areasFor (leftBar.toFloat(), withClipLed, ledFraction, true).content;
    return { content.getY(), content.getBottom() };
}

std::optional<juce::Rectangle<float>> StereoBarMeter::markRectFor (float db, float minDb, float maxDb,
                                                                   juce::Range<float> span,
                                                                   juce::Rectangle<float> bounds)
{
    // Written as a negation so that a NaN db, which fails both comparisons, also gets no mark.
    if (! (minDb <= db && db <= maxDb))
        return std::nullopt;
    const auto top = span.getStart();
    const auto bottom = span.getEnd();
    // The fraction is measured up from the span's bottom. The 5 is half the box's 10-pixel height,
    // so the label is centred on its level.
    const auto y = bottom - BarMeter::fractionOf (db, minDb, maxDb) * (bottom - top) - 5.0f;
    return juce::Rectangle<float> { bounds.getX() + bounds.getWidth() / 2.0f - 14.0f, y, 28.0f, 10.0f };
}

void StereoBarMeter::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    if (bounds.isEmpty())
        return;

    g.setFont (FontOptions (kTextHeight, juce::Font::bold));
    g.setColour (theme.textDim);
    // The marks follow the left bar's clip LED and LED fraction, which match the right bar's only
    // while they are set through this class.
    const auto span = scaleSpanFor (left.getBounds(), left.getShowClipLed(), left.getLedAreaFraction());
    for (const auto mark : kScaleMarksDb)
        if (const auto box = markRectFor ((float) mark, scaleMin, scaleMax, span, bounds);
            box && detail::textMayShow (g, *box))
            g.drawText (juce::String (mark), *box, juce::Justification::centred, true);

    const auto light = shades::isLight (theme.background);
    // A 10-pixel box starting 12 pixels up sits inside the 13-pixel caption row.
    const auto y = bounds.getBottom() - 12.0f;
    const juce::Rectangle<float> leftBox ((float) left.getX(), y, (float) left.getWidth(), 10.0f);
    const juce::Rectangle<float> rightBox ((float) right.getX(), y, (float) right.getWidth(), 10.0f);
    // The two boxes are tested as one union, so both captions are drawn or neither is.
    if (detail::textMayShow (g, leftBox.getUnion (rightBox)))
    {
        detail::silkscreen (g, captionLeft, leftBox, theme, kTextHeight, light, juce::Justification::centred);
        detail::silkscreen (g, captionRight, rightBox, theme, kTextHeight, light, juce::Justification::centred);
    }
}

void StereoBarMeter::resized()
{
    const auto layout = layoutFor (getLocalBounds());
    left.setBounds (layout.left);
    right.setBounds (layout.right);
}

void StereoBarMeter::setContinuous (bool shouldBeContinuous)
{
    left.setContinuous (shouldBeContinuous);
    right.setContinuous (shouldBeContinuous);
}

void StereoBarMeter::setRaised (bool shouldBeRaised)
{
    left.setRaised (shouldBeRaised);
    right.setRaised (shouldBeRaised);
}

void StereoBarMeter::setSoftWell (bool shouldBeSoft)
{
    left.setSoftWell (shouldBeSoft);
    right.setSoftWell (shouldBeSoft);
}

void StereoBarMeter::setShowClipLed (bool shouldShow)
{
    left.setShowClipLed (shouldShow);
    right.setShowClipLed (shouldShow);
}

void StereoBarMeter::setLedAreaFraction (float fraction)
{
    left.setLedAreaFraction (fraction);
    right.setLedAreaFraction (fraction);
}

void StereoBarMeter::setThresholds (float warnDb, float hotDb)
{
    left.setThresholds (warnDb, hotDb);
    right.setThresholds (warnDb, hotDb);
}

void StereoBarMeter::setTheme (const Theme& newTheme)
{
    // A copy is kept because paint uses textDim and background for the scale and captions. The
    // repaint is needed because those are drawn by this component, not by the bars.
    theme = newTheme;
    left.setTheme (newTheme);
    right.setTheme (newTheme);
    repaint();
}

void StereoBarMeter::setRange (float minDb, float maxDb)
{
    // Kept so that paint can leave out the marks that fall outside the bars' range.
    scaleMin = minDb;
    scaleMax = maxDb;
    left.setRange (minDb, maxDb);
    right.setRange (minDb, maxDb);
    repaint();
}

void StereoBarMeter::setCaptions (const juce::String& leftCaption, const juce::String& rightCaption)
{
    // Only this component draws the captions, so a repaint here is enough.
    captionLeft = leftCaption;
    captionRight = rightCaption;
    repaint();
}
} // namespace quilm
