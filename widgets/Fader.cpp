/*
 * Draws and drives a linear fader with two console looks (plain and ribbed caps) and two flat
 * looks (pill caps, with or without shading). Every paint and mouse handler first builds a Layout
 * from the component's bounds and the cap's proportion of travel. The Layout holds where travel
 * starts, how long it is, its direction and the cap rectangle, and every drawing step places its
 * marks from it. Mouse presses and drags are remapped before the base slider sees them, so a
 * grabbed cap stays under the pointer instead of jumping. snapValue then returns the value at the
 * grab while the pointer is back on the grab point along the travel. consoleTaperRange supplies a
 * piecewise-linear dB law that passes 0 dB at 75% and -20 dB at 40% of the travel.
 */
#include "widgets/Fader.h"

#include "widgets/Detail.h"
#include "widgets/FontOptions.h"
#include "widgets/PathShadow.h"
#include "widgets/Shades.h"

#include <algorithm>
#include <cmath>

namespace quilm
{
using shades::black;
using shades::isLight;
using shades::roundedRectanglePath;
using shades::white;

namespace
{
const juce::Colour kSlotColour { 0xff08090b };
const juce::Colour kCapTop { 0xff34363c };
const juce::Colour kCapUpperMiddle { 0xff3e4148 };
const juce::Colour kCapLowerMiddle { 0xff26282d };
const juce::Colour kCapBottom { 0xff17181c };
const juce::Colour kRibbedCentreBar { 0xff0c0d0f };

constexpr float kSlotWidth = 6.0f;
constexpr float kSlotCorner = 3.0f;
constexpr float kConsoleCapCorner = 3.0f;
constexpr float kRibbedCapCorner = 3.5f;

/** Proportion of the travel at which the console law passes 0 dB and -20 dB. */
constexpr float kZeroDbProportion = 0.75f;
constexpr float kMinus20DbProportion = 0.4f;

float clampProportion (float p)
{
    // A NaN or infinite proportion, even +infinity, puts the cap at the start of travel.
    return std::isfinite (p) ? juce::jlimit (0.0f, 1.0f, p) : 0.0f;
}

/** The straight line through (x1, y1) and (x2, y2), evaluated at x. */
float lineThrough (float x1, float y1, float x2, float y2, float x)
{
    // Callers never pass x1 equal to x2. In taperDbToProportion, a range end of 0 is caught by the
    // x >= end test before the segment that would divide by it.
    return y1 + (y2 - y1) * (x - x1) / (x2 - x1);
}

// Both conversions capture nothing: they read the range's ends at every call, in single precision.
double taperProportionToDb (double rangeStart, double rangeEnd, double proportion)
{
    const auto start = static_cast<float> (rangeStart);
    const auto end = static_cast<float> (rangeEnd);
    const auto x = static_cast<float> (proportion);

    // Three straight segments join the range start at 0, -20 dB at 0.4, 0 dB at 0.75 and the range
    // end at 1. For example, with -60 to +10 dB, 0.2 gives -40 dB and 0.875 gives +5 dB. A NaN
    // proportion fails every test and falls through to the range start.
    if (x >= 1.0f)
        return end;
    if (x >= kZeroDbProportion && x <= 1.0f)
        return lineThrough (1.0f, end, kZeroDbProportion, 0.0f, x);
    if (x >= kMinus20DbProportion && x <= kZeroDbProportion)
        return lineThrough (kZeroDbProportion, 0.0f, kMinus20DbProportion, -20.0f, x);
    if (x >= 0.0f && x <= kMinus20DbProportion)
        return lineThrough (kMinus20DbProportion, -20.0f, 0.0f, start, x);
    return start;
}

double taperDbToProportion (double rangeStart, double rangeEnd, double db)
{
    const auto start = static_cast<float> (rangeStart);
    const auto end = static_cast<float> (rangeEnd);
    const auto x = static_cast<float> (db);

    // This is the inverse of the segments above. With -60 to +10 dB, +5 dB gives 0.875, and values
    // outside the range clamp to 0 or 1.
    if (x >= end)
        return 1.0;
    if (x >= 0.0f && x <= end)
        return lineThrough (end, 1.0f, 0.0f, kZeroDbProportion, x);
    if (x >= -20.0f && x <= 0.0f)
        return lineThrough (0.0f, kZeroDbProportion, -20.0f, kMinus20DbProportion, x);
    if (x >= start && x <= -20.0f)
        return lineThrough (-20.0f, kMinus20DbProportion, start, 0.0f, x);
    return 0.0;
}

/** A rectangle of the given size centred on a point. */
juce::Rectangle<float> centredOn (juce::Point<float> centre, float width, float height)
{
    return juce::Rectangle<float> (width, height).withCentre (centre);
}


/** A filled bar; on a cap too small to hold it (no width or height left) nothing. */
void fillBar (juce::Graphics& g, float x, float y, float width, float height)
{
    if (width > 0.0f && height > 0.0f)
        g.fillRect (juce::Rectangle<float> (x, y, width, height));
}

/** The bar across the middle of a cap (along it when horizontal), lit by a thin line below
    (right of) it. */
void drawCentreBar (juce::Graphics& g, juce::Rectangle<float> cap, bool vertical, float inset, float thickness,
                    juce::Colour bar, juce::Colour light)
{
    constexpr float lightThickness = 0.8f;
    const auto centre = cap.getCentre();

    if (vertical)
    {
        const auto x = cap.getX() + inset, w = cap.getWidth() - 2 * inset;
        g.setColour (bar);
        fillBar (g, x, centre.y - thickness / 2, w, thickness);
        g.setColour (light);
        fillBar (g, x, centre.y + thickness / 2, w, lightThickness);
    }
    else
    {
        const auto y = cap.getY() + inset, h = cap.getHeight() - 2 * inset;
        g.setColour (bar);
        fillBar (g, centre.x - thickness / 2, y, thickness, h);
        g.setColour (light);
        fillBar (g, centre.x + thickness / 2, y, lightThickness, h);
    }
}

std::vector<std::pair<float, juce::String>> defaultScaleMarks()
{
    // Default scale, as proportions of travel paired with labels. The last entry has no label and
    // draws only a tick at the bottom.
    return { { 1.0f, "+10" }, { 0.82f, "+5" }, { 0.64f, "0" },   { 0.46f, "-5" },
             { 0.30f, "-10" }, { 0.16f, "-20" }, { 0.04f, "-40" }, { 0.0f, {} } };
}
} // namespace

juce::Point<float> Fader::Layout::pointAt (float proportion) const
{
    // Proportion rises upwards when vertical (y decreases) and to the right when horizontal, from
    // start.
    return vertical ? start.translated (0.0f, -proportion * travel) : start.translated (proportion * travel, 0.0f);
}

juce::Rectangle<float> Fader::Layout::band (float thickness) const
{
    // The strip a track of the given thickness covers over the whole travel, centred on the line
    // through start.
    if (vertical)
        return { start.x - thickness / 2, start.y - travel, thickness, travel };
    return { start.x, start.y - thickness / 2, travel, thickness };
}

Fader::Fader() : scaleMarks (defaultScaleMarks())
{
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Plain 0 to 1 until a caller sets another range, for example consoleTaperRange.
    setRange (0.0, 1.0, 0.0);
    leaveKeyboardToHost (*this);
}

Fader::~Fader() = default;

juce::NormalisableRange<double> Fader::consoleTaperRange (double minDb, double maxDb)
{
    return { minDb, maxDb, &taperProportionToDb, &taperDbToProportion };
}

Fader::Layout Fader::consoleLayout (juce::Rectangle<float> bounds, int style, bool vertical, float proportion)
{
    // Style 1 is the ribbed cap; any other non-flat style uses the plain console cap.
    const bool ribbed = style == 1;
    const auto baseWidth = ribbed ? 36.0f : 34.0f;
    const auto baseHeight = ribbed ? 36.0f : 26.0f;
    const auto acrossFraction = ribbed ? 0.78f : 0.72f;
    const auto alongFraction = ribbed ? 0.19f : 0.14f;
    const auto w = bounds.getWidth(), h = bounds.getHeight();

    Layout layout;
    layout.vertical = vertical;

    if (vertical)
    {
        // The cap's width across the track shrinks with narrow bounds, while its length along the
        // track grows with long bounds. For example, 40 x 200 gives a 28.8 x 28 cap, travel 168,
        // and a start 184 px below the top, so at full travel the cap's top is 2 px from the edge.
        const auto capWidth = std::min (baseWidth, acrossFraction * w);
        const auto capHeight = std::max (baseHeight, alongFraction * h);
        layout.travel = std::max (0.0f, h - capHeight - 4.0f);
        layout.start = { bounds.getX() + w / 2, bounds.getY() + capHeight / 2 + 2.0f + layout.travel };
        layout.cap = centredOn (layout.pointAt (clampProportion (proportion)), capWidth, capHeight);
    }
    else
    {
        // When horizontal, the along and across roles swap: the cap's width follows the length and
        // its height follows the breadth.
        const auto capWidth = std::max (baseHeight, alongFraction * w);
        const auto capHeight = std::min (baseWidth, acrossFraction * h);
        layout.travel = std::max (0.0f, w - capWidth - 4.0f);
        layout.start = { bounds.getX() + capWidth / 2 + 2.0f, bounds.getY() + h / 2 };
        layout.cap = centredOn (layout.pointAt (clampProportion (proportion)), capWidth, capHeight);
    }

    return layout;
}

Fader::Layout Fader::flatLayout (juce::Rectangle<float> bounds, bool showCapValue, bool vertical, float proportion)
{
    // With a value printed on it the cap needs more room, and the travel shortens to match.
    const auto capWidth = showCapValue ? 27.0f : 20.0f;
    const auto capHeight = showCapValue ? 12.0f : 9.0f;

    Layout layout;
    layout.vertical = vertical;

    // Too narrow a fader keeps its cap at the start of a zero-length track, as the console looks do.
    if (vertical)
    {
        layout.travel = std::max (0.0f, bounds.getHeight() - capHeight - 4.0f);
        layout.start = { bounds.getCentreX(), bounds.getY() + capHeight / 2 + 2.0f + layout.travel };
    }
    else
    {
        layout.travel = std::max (0.0f, bounds.getWidth() - capWidth - 4.0f);
        layout.start = { bounds.getX() + capWidth / 2 + 2.0f, bounds.getCentreY() };
    }

    layout.cap = centredOn (layout.pointAt (clampProportion (proportion)), capWidth, capHeight);
    return layout;
}

juce::String Fader::capValueText (double value)
{
    // Below 9.95 one decimal is shown; from there on whole numbers, so "10.0" never appears. For
    // example, 3.14 gives "+3.1" and 12.6 gives "+13". Values under 0.05 get no plus sign.
    const auto text = std::abs (value) < 9.95 ? juce::String (value, 1) : juce::String (juce::roundToInt (value));
    return value >= 0.05 ? "+" + text : text;
}

bool Fader::isVertical() const
{
    // Every slider style except LinearHorizontal is drawn and handled as vertical.
    return getSliderStyle() != juce::Slider::LinearHorizontal;
}

float Fader::capProportion()
{
    const auto value = getValue();
    // A NaN or infinite value puts the cap at the bottom, matching drawCapValue's fallback.
    if (! std::isfinite (value))
        return 0.0f;
    return clampProportion (static_cast<float> (valueToProportionOfLength (value)));
}

bool Fader::isFlatLook() const
{
    return style == 2 || style == 3;
}

Fader::Layout Fader::layoutFor (juce::Rectangle<float> bounds, float proportion) const
{
    if (isFlatLook())
        return flatLayout (bounds, showCapValue, isVertical(), proportion);
    return consoleLayout (bounds, style, isVertical(), proportion);
}

void Fader::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    if (bounds.isEmpty())
        return;

    const auto layout = layoutFor (bounds, capProportion());

    if (isFlatLook())
        drawFlat (g, layout, style == 3);
    else
        paintConsole (g, layout);
}

float Fader::offsetAlongTravel (const Layout& layout, juce::Point<float> point)
{
    const auto centre = layout.cap.getCentre();
    // The sign is chosen so that the vertical mapping adds the offset to the pointer's y and the
    // horizontal mapping subtracts it from x, both giving the cap's centre.
    return layout.vertical ? centre.y - point.y : point.x - centre.x;
}

juce::MouseEvent Fader::onSliderTravel (const juce::MouseEvent& e)
{
    // The framework slider maps the pointer linearly over the look-and-feel's slider bounds (inset by
    // its thumb radius, in whole pixels) and snaps the value to it on a press. Moving the pointer to
    // the same proportion of those bounds as the grabbed cap's centre has of the drawn travel keeps
    // the cap where the pointer holds it.
    const auto layout = layoutFor (getLocalBounds().toFloat(), 0.0f);
    const auto region = getLookAndFeel().getSliderLayout (*this).sliderBounds.toFloat();
    auto position = e.position;

    if (layout.vertical)
    {
        const auto capCentre = position.y + grabOffset;
        // A proportion beyond 0 to 1, from dragging past either end, carries over linearly onto
        // the slider's region. With no travel the pointer maps to the region's bottom (or left).
        const auto p = layout.travel > 0.0f ? (layout.start.y - capCentre) / layout.travel : 0.0f;
        position.y = region.getY() + (1.0f - p) * region.getHeight();
    }
    else
    {
        const auto capCentre = position.x - grabOffset;
        const auto p = layout.travel > 0.0f ? (capCentre - layout.start.x) / layout.travel : 0.0f;
        position.x = region.getX() + p * region.getWidth();
    }

    return e.withNewPosition (position);
}

double Fader::snapValue (double attemptedValue, DragMode dragMode)
{
    // Mapping the pointer to a proportion and back to a value rounds: where the cap was grabbed, the
    // value it had is the answer.
    const bool backAtGrab = isVertical() ? pointer.y == grabPoint.y : pointer.x == grabPoint.x;
    if (grabbedCap && backAtGrab)
        return valueAtGrab;
    return juce::Slider::snapValue (attemptedValue, dragMode);
}

void Fader::mouseDown (const juce::MouseEvent& e)
{
    // Secondary clicks stop here, before any grab state changes.
    if (isSecondaryClick (e))
        return;

    // Any pixel the cap is drawn on holds it, its anti-aliased edges too.
    const auto layout = layoutFor (getLocalBounds().toFloat(), capProportion());
    grabbedCap = layout.cap.getSmallestIntegerContainer().toFloat().contains (e.position);
    // A press off the cap has no offset, so the cap's centre follows the pointer itself.
    grabOffset = grabbedCap ? offsetAlongTravel (layout, e.position) : 0.0f;
    // Recorded before the press is forwarded, because the base class can change the value while it
    // handles it.
    valueAtGrab = getValue();
    // Both are set before forwarding so that snapValue, which the base class can call during the
    // press, sees the pointer at the grab point.
    grabPoint = pointer = e.position;
    IgnoresSecondaryButton::mouseDown (onSliderTravel (e));
}

void Fader::mouseDrag (const juce::MouseEvent& e)
{
    if (isSecondaryClick (e))
        return;
    pointer = e.position;
    IgnoresSecondaryButton::mouseDrag (onSliderTravel (e));
}

void Fader::mouseUp (const juce::MouseEvent& e)
{
    if (isSecondaryClick (e))
        return;
    // The release is forwarded unmapped. The grab is cleared afterwards so that later snapValue
    // calls use the base rule.
    IgnoresSecondaryButton::mouseUp (e);
    grabbedCap = false;
    grabOffset = 0.0f;
}

void Fader::paintConsole (juce::Graphics& g, const Layout& layout)
{
    const auto slot = layout.band (kSlotWidth);

    // The font is set here because drawConsoleScale draws its labels in whatever font is current.
    g.setFont (FontOptions (8.5f));
    drawConsoleScale (g, layout);

    g.setColour (kSlotColour);
    g.fillRoundedRectangle (slot, kSlotCorner);
    detail::innerShadow (g, slot, kSlotCorner, 1.0f);

    if (layout.vertical)
    {
        // A faint lit edge to the right of the slot, vertical only. It is brighter on a light
        // background.
        g.setColour (white (isLight (theme.background) ? 0.45f : 0.07f));
        g.drawLine (slot.getRight() + 0.7f, slot.getY() + 3.0f, slot.getRight() + 0.7f, slot.getBottom() - 3.0f, 1.0f);
    }

    drawCap (g, layout.cap, layout.vertical);
}

void Fader::drawConsoleScale (juce::Graphics& g, const Layout& layout)
{
    const auto slot = layout.band (kSlotWidth);

    for (const auto& [mark, label] : scaleMarks)
    {
        // Non-finite marks are skipped, so a bad entry in scaleMarks draws nothing rather than a
        // stray tick.
        if (! std::isfinite (mark))
            continue;

        g.setColour (theme.textDim);
        const auto at = layout.pointAt (mark);

        if (layout.vertical)
        {
            // Ticks sit on both sides of the slot, 2 to 7 px clear of it. The labels are
            // right-aligned in a box ending 9 px left of the slot.
            g.drawLine (slot.getX() - 7.0f, at.y, slot.getX() - 2.0f, at.y, 1.0f);
            g.drawLine (slot.getRight() + 2.0f, at.y, slot.getRight() + 7.0f, at.y, 1.0f);
            if (label.isNotEmpty())
                g.drawText (label, juce::Rectangle<float> (slot.getX() - 32.0f, at.y - 5.0f, 23.0f, 10.0f),
                            juce::Justification::centredRight, true);
        }
        else
        {
            g.drawLine (at.x, slot.getY() - 7.0f, at.x, slot.getY() - 2.0f, 1.0f);
            g.drawLine (at.x, slot.getBottom() + 2.0f, at.x, slot.getBottom() + 7.0f, 1.0f);
            if (label.isNotEmpty())
                g.drawText (label, juce::Rectangle<float> (at.x - 10.0f, slot.getBottom() + 8.0f, 20.0f, 10.0f),
                            juce::Justification::centred, true);
        }
    }
}

void Fader::drawCap (juce::Graphics& g, juce::Rectangle<float> cap, bool vertical)
{
    g.setColour (black (0.35f));
    // The drop shadow is a little larger than the cap and 2.2 px lower. It is drawn for both
    // console caps, before either body.
    g.fillRoundedRectangle (cap.expanded (0.6f).translated (0.0f, 2.2f), kConsoleCapCorner);

    if (style == 1)
    {
        drawRibbedCap (g, cap, vertical);
        return;
    }

    const auto x = cap.getX(), y = cap.getY(), w = cap.getWidth(), h = cap.getHeight();

    juce::ColourGradient body (kCapTop, x, y, kCapBottom, x, y + h, false);
    // Two colour stops close together at the middle make a sharp step between a lighter upper half
    // and a darker lower half.
    body.addColour (0.48, kCapUpperMiddle);
    body.addColour (0.52, kCapLowerMiddle);
    g.setGradientFill (body);
    g.fillRoundedRectangle (cap, kConsoleCapCorner);

    g.setColour (white (0.14f));
    g.drawLine (x + 2.0f, y + 1.0f, x + w - 2.0f, y + 1.0f, 1.0f);
    g.setColour (black (0.5f));
    g.drawRoundedRectangle (cap, kConsoleCapCorner, 1.0f);

    drawCentreBar (g, cap, vertical, 1.5f, 2.4f, black (0.75f), white (0.35f));
}

void Fader::drawRibbedCap (juce::Graphics& g, juce::Rectangle<float> cap, bool vertical)
{
    const auto x = cap.getX(), y = cap.getY(), w = cap.getWidth(), h = cap.getHeight();

    g.setGradientFill (juce::ColourGradient (capColour.brighter (0.18f), x, y, capColour.darker (0.38f),
                                             vertical ? x : x + w, vertical ? y + h : y, false));
    g.fillRoundedRectangle (cap, kRibbedCapCorner);

    // Ribs across the direction of travel, leaving room for the centre bar.
    const auto centre = cap.getCentre();
    const auto first = vertical ? y : x;
    const auto length = vertical ? h : w;
    const auto middle = vertical ? centre.y : centre.x;

    // Ribs start 4 px in, come every 3.4 px, and stop 3.5 px short of the far end; any within 4.8
    // px of the centre are skipped. For example, a 36 px cap draws ribs at 4, 7.4, 10.8, 24.4,
    // 27.8 and 31.2.
    for (auto v = first + 4.0f; v < first + length - 3.5f; v += 3.4f)
    {
        if (std::abs (v - middle) < 4.8f)
            continue;

        if (vertical)
        {
            g.setColour (black (0.3f));
            fillBar (g, x + 2.0f, v, w - 4.0f, 1.3f);
            g.setColour (white (0.16f));
            fillBar (g, x + 2.0f, v + 1.3f, w - 4.0f, 0.8f);
        }
        else
        {
            g.setColour (black (0.3f));
            fillBar (g, v, y + 2.0f, 1.3f, h - 4.0f);
            g.setColour (white (0.16f));
            fillBar (g, v + 1.3f, y + 2.0f, 0.8f, h - 4.0f);
        }
    }

    drawCentreBar (g, cap, vertical, 1.2f, 3.2f, kRibbedCentreBar, white (0.3f));

    g.setColour (white (0.22f));
    g.drawLine (x + 3.5f, y + 0.8f, x + w - 3.5f, y + 0.8f, 1.0f);
    g.setColour (black (0.55f));
    g.drawRoundedRectangle (cap, kRibbedCapCorner, 1.0f);
}

void Fader::paintFlat (juce::Graphics& g, juce::Rectangle<float> bounds, bool vertical, float proportion, bool shaded)
{
    // Draws a flat look for any bounds and proportion, independent of the component's own size and
    // value.
    if (bounds.isEmpty())
        return;

    drawFlat (g, flatLayout (bounds, showCapValue, vertical, proportion), shaded);
}

void Fader::drawFlat (juce::Graphics& g, const Layout& layout, bool shaded)
{
    if (layout.vertical)
    {
        g.setFont (FontOptions (8.0f));
        // Only a vertical flat fader gets a scale, and its font is set just before it.
        drawFlatScale (g, layout);
    }

    drawFlatTrack (g, layout, shaded);
    paintPillCap (g, layout.cap, shaded);
    // The value text is drawn last, over the cap.
    drawCapValue (g, layout.cap);
}

void Fader::drawFlatScale (juce::Graphics& g, const Layout& layout)
{
    // The ticks are centred on the track's line, and labels sit to the left of it.
    const auto cx = layout.start.x;

    for (const auto& [mark, label] : scaleMarks)
    {
        if (! std::isfinite (mark))
            continue;

        // Only a mark labelled exactly "0" is the zero mark.
        const bool zero = label == "0";
        const auto y = layout.pointAt (mark).y;

        g.setColour (theme.textDim.withAlpha (zero ? 0.95f : 0.55f));
        g.drawLine (cx - 6.0f, y, cx + 6.0f, y, zero ? 1.4f : 1.0f);

        if (label.isNotEmpty())
        {
            g.setColour (zero ? theme.text : theme.textDim);
            g.drawText (label, juce::Rectangle<float> (cx - 28.0f, y - 5.0f, 21.0f, 10.0f),
                        juce::Justification::centredRight, true);
        }
    }
}

void Fader::drawFlatTrack (juce::Graphics& g, const Layout& layout, bool shaded)
{
    if (! shaded)
    {
        g.setColour (theme.textDim.withAlpha (0.3f));
        // The unshaded track is a thin 2 px bar in dimmed text colour, with no shadow.
        g.fillRoundedRectangle (layout.band (2.0f), 1.0f);
        return;
    }

    const auto track = layout.band (2.2f);
    const auto shadowOffset = layout.vertical ? juce::Point<float> (0.7f, 0.6f) : juce::Point<float> (0.6f, 0.7f);

    g.setColour (black (0.13f));
    // A faint copy, offset slightly down and right, reads as the track's shadow.
    g.fillRoundedRectangle (track + shadowOffset, 1.2f);
    g.setGradientFill (juce::ColourGradient (theme.face.withAlpha (0.86f), track.getTopLeft(),
                                             theme.faceShadow.withAlpha (0.72f), track.getBottomRight(), false));
    g.fillRoundedRectangle (track, 1.1f);
}

void Fader::paintPillCap (juce::Graphics& g, juce::Rectangle<float> cap, bool shaded)
{
    const auto x = cap.getX(), y = cap.getY(), w = cap.getWidth(), h = cap.getHeight();
    // Half the height as the corner radius makes both ends of the cap fully round.
    const auto rad = h / 2;

    if (! shaded)
    {
        g.setColour (black (0.18f));
        g.fillRoundedRectangle (cap.translated (0.0f, 1.2f), rad);
        g.setColour (capColour);
        g.fillRoundedRectangle (cap, rad);
        g.setColour (black (0.3f));
        g.drawRoundedRectangle (cap, rad, 1.0f);
        return;
    }

    drawPathShadow (g, juce::DropShadow (black (0.22f), 3, { 0, 2 }), roundedRectanglePath (cap, rad));

    juce::ColourGradient body (capColour.brighter (0.24f), x, y, capColour.darker (0.12f), x, y + h, false);
    body.addColour (0.45, capColour.brighter (0.08f));
    g.setGradientFill (body);
    g.fillRoundedRectangle (cap, rad);

    g.setColour (white (0.46f));
    // The highlight along the top stops short of the rounded ends.
    g.drawLine (x + 0.75f * rad, y + 1.0f, x + w - 0.75f * rad, y + 1.0f, 0.9f);
    g.setColour (black (0.34f));
    g.drawRoundedRectangle (cap, rad, 0.75f);
}

void Fader::drawCapValue (juce::Graphics& g, juce::Rectangle<float> cap)
{
    if (! showCapValue)
        return;

    // A value that is not a number draws where the cap sits: at the bottom of the range.
    const auto value = getValue();
    const auto shown = std::isfinite (value) ? value : getMinimum();

    g.setColour (shades::inkOn (capColour));
    g.setFont (FontOptions (7.5f, juce::Font::bold));
    g.drawText (capValueText (shown), cap, juce::Justification::centred, true);
}
} // namespace quilm
