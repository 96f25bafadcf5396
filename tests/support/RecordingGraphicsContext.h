#pragma once

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quendle::testing
{
enum class OpKind
{
    // Operations that put paint down
    fillRect,
    fillRectList,
    fillPath,
    drawImage,
    drawLine, // the framework's one-pixel line; a line with a thickness arrives as fillPath
    drawGlyph,
    // State
    setFill,
    setOpacity,
    setFont,
    setOrigin,
    addTransform,
    clipToRectangle,
    clipToRectangleList,
    excludeClipRectangle,
    clipToPath,
    clipToImageAlpha,
    saveState,
    restoreState,
    beginTransparencyLayer,
    endTransparencyLayer
};

const char* toString (OpKind kind);

/** One call the framework made on the context, with the state in effect when it was made. */
struct RecordedOp
{
    OpKind kind {};

    /** Fill colour combined with the current opacity (for a gradient or image fill: the fill's own
        base colour at that opacity, usually meaningless; look at fill). */
    juce::Colour colour;
    juce::FillType fill;  // the fill in effect (colour, gradient with its points and stops, or image)
    float opacity = 1.0f; // the opacity in effect
    float layerOpacity = 1.0f; // product of the transparency layers open around the operation
    juce::AffineTransform transform; // user space to device space: origins and transforms in effect
    juce::Font font { 12.0f };       // the font in effect
    int depth = 0;                   // saved states and layers open around the operation

    // Arguments, by kind
    juce::Rectangle<float> rect;            // fillRect, clipToRectangle, excludeClipRectangle
    juce::RectangleList<float> rects;       // fillRectList, clipToRectangleList
    bool replaceExistingContents = false;   // fillRect with integer rectangle
    juce::Path path;                        // fillPath, clipToPath: as passed
    juce::AffineTransform opTransform;      // fillPath, clipToPath, drawImage, drawGlyph, addTransform
    juce::Line<float> line;                 // drawLine
    juce::Image image;                      // drawImage, clipToImageAlpha
    int glyph = -1;                         // drawGlyph
    juce::Point<int> origin;                // setOrigin
    float value = 0.0f;                     // setOpacity, beginTransparencyLayer

    bool isDrawing() const noexcept;
    bool hasGradient() const noexcept { return fill.isGradient(); }

    /** The path in user space: the passed path under the operation's own transform. */
    juce::Path userPath() const;
    /** Bounds of what is drawn, in user space (path, rectangle(s), line, image or glyph origin). */
    juce::Rectangle<float> userBounds() const;
    /** The same in device space, under the transform in effect. */
    juce::Rectangle<float> deviceBounds() const;
    /** Where a glyph's origin (left end of its baseline) lands in device space. */
    juce::Point<float> glyphOrigin() const;
};

using Ops = std::vector<RecordedOp>;

/** A juce::LowLevelGraphicsContext that draws nothing and logs every call, in order, with the
    colour, opacity, transform and font in effect. Clipping is tracked as a device-space rectangle,
    so the framework's "is anything visible" tests still skip what falls outside the area. */
class RecordingGraphicsContext final : public juce::LowLevelGraphicsContext
{
public:
    explicit RecordingGraphicsContext (juce::Rectangle<int> deviceArea);

    const Ops& getOps() const noexcept { return ops; }

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int>) override;
    void addTransform (const juce::AffineTransform&) override;
    float getPhysicalPixelScaleFactor() override;

    bool clipToRectangle (const juce::Rectangle<int>&) override;
    bool clipToRectangleList (const juce::RectangleList<int>&) override;
    void excludeClipRectangle (const juce::Rectangle<int>&) override;
    void clipToPath (const juce::Path&, const juce::AffineTransform&) override;
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override;
    bool clipRegionIntersects (const juce::Rectangle<int>&) override;
    juce::Rectangle<int> getClipBounds() const override;
    bool isClipEmpty() const override;

    void saveState() override;
    void restoreState() override;
    void beginTransparencyLayer (float opacity) override;
    void endTransparencyLayer() override;

    void setFill (const juce::FillType&) override;
    void setOpacity (float) override;
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}

    void fillRect (const juce::Rectangle<int>&, bool replaceExistingContents) override;
    void fillRect (const juce::Rectangle<float>&) override;
    void fillRectList (const juce::RectangleList<float>&) override;
    void fillPath (const juce::Path&, const juce::AffineTransform&) override;
    void drawImage (const juce::Image&, const juce::AffineTransform&) override;
    void drawLine (const juce::Line<float>&) override;

    void setFont (const juce::Font&) override;
    const juce::Font& getFont() override;
    void drawGlyph (int glyphNumber, const juce::AffineTransform&) override;

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::Rectangle<float> clip; // device space, a bounding box of the real clip
        juce::FillType fill;
        float opacity = 1.0f;
        float layerOpacity = 1.0f;
        juce::Font font { 12.0f };
        bool isLayer = false;
    };

    RecordedOp& record (OpKind kind);
    void popState (bool layer);
    bool clipToDeviceRect (juce::Rectangle<float> deviceRect);

    std::vector<State> stack;
    Ops ops;
};

//==============================================================================
/** Paints a component as the framework would (paint, children, paintOverChildren) into a recorder
    of the component's size. */
Ops recordPaint (juce::Component& component);

/** Runs a paint routine on a juce::Graphics that records; area is the visible device area. */
Ops recordDrawing (juce::Rectangle<int> area, const std::function<void (juce::Graphics&)>& paint);

//==============================================================================
/** Only the operations that put paint down (fills, image, line, glyph), in order. */
Ops drawingsOf (const Ops& ops);
Ops filterOps (const Ops& ops, const std::function<bool (const RecordedOp&)>& keep);
Ops ofKind (const Ops& ops, OpKind kind);
/** Drawings whose final colour (fill colour at the current opacity) is exactly this colour. */
Ops inColour (const Ops& ops, juce::Colour colour);
/** Drawings whose user-space bounds lie inside area (touching the edge counts). */
Ops within (const Ops& ops, juce::Rectangle<float> area);

//==============================================================================
// The path each juce::Graphics call hands to the context, to compare with a recorded fillPath.

/** Graphics::drawLine (line, thickness). */
juce::Path linePath (juce::Line<float> line, float thickness);
/** Graphics::strokePath (path, stroke) at a pixel scale of 1 (no scaling transform in effect). */
juce::Path strokedPath (const juce::Path& path, const juce::PathStrokeType& stroke, float pixelScale = 1.0f);
/** Graphics::fillRoundedRectangle. */
juce::Path roundedRectPath (juce::Rectangle<float> r, float cornerSize);
/** Graphics::drawRoundedRectangle. */
juce::Path roundedRectOutline (juce::Rectangle<float> r, float cornerSize, float thickness);
/** Graphics::fillEllipse. */
juce::Path ellipsePath (juce::Rectangle<float> area);
/** Graphics::drawEllipse. */
juce::Path ellipseOutline (juce::Rectangle<float> area, float thickness);

/** Same elements in the same order with every point within tolerance. */
::testing::AssertionResult samePath (const juce::Path& actual, const juce::Path& expected, float tolerance = 1.0e-3f);
/** The op is a fillPath whose user-space path is the expected one. */
::testing::AssertionResult fillsPath (const RecordedOp& op, const juce::Path& expected, float tolerance = 1.0e-3f);

//==============================================================================
/** Consecutive glyphs drawn in one font and colour on one baseline, turned back into text. */
struct TextRun
{
    juce::String text;  // spaces restored from the gaps between glyphs
    juce::Font font;
    juce::Colour colour; // final colour, as in RecordedOp
    juce::Point<float> origin; // device-space start of the baseline
    juce::Rectangle<float> bounds; // device space: first glyph's left to last glyph's advance, ascent to descent
    std::vector<size_t> opIndices; // positions in the op list passed to textRuns
};

std::vector<TextRun> textRuns (const Ops& ops);

/** One line per operation, for failure messages and for a look at what a paint routine does. */
juce::String describe (const RecordedOp& op);
juce::String describe (const Ops& ops);
} // namespace quendle::testing
