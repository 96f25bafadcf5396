#pragma once

#include "support/RecordingGraphicsContext.h"

namespace quendle::testing
{
/** The drawings that fill exactly this path (as a juce::Graphics call hands it over). */
inline Ops fillsOf (const Ops& ops, const juce::Path& expected)
{
    return filterOps (drawingsOf (ops), [&] (const RecordedOp& op)
                      { return op.kind == OpKind::fillPath && fillsPath (op, expected); });
}

/** Graphics::fillRoundedRectangle calls with this rectangle and corner. */
inline Ops roundedFills (const Ops& ops, juce::Rectangle<float> r, float corner)
{
    return fillsOf (ops, roundedRectPath (r, corner));
}

/** Graphics::drawRoundedRectangle calls with this rectangle, corner and thickness. */
inline Ops roundedOutlines (const Ops& ops, juce::Rectangle<float> r, float corner, float thickness)
{
    return fillsOf (ops, roundedRectOutline (r, corner, thickness));
}

/** Graphics::drawLine calls with this line and thickness. */
inline Ops lineFills (const Ops& ops, juce::Line<float> line, float thickness)
{
    return fillsOf (ops, linePath (line, thickness));
}
} // namespace quendle::testing
