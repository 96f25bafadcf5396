/*
 * Records every call a juce::Graphics makes instead of drawing, keeping a stack of states (fill,
 * opacity, font, transform, a bounding-box clip in device space, a layer flag) so each RecordedOp
 * carries the state in force when it was made. recordPaint and recordDrawing run paint code
 * against a fresh context and return the ops. The filters pick ops out by kind, colour or area,
 * samePath and fillsPath compare outlines, textRuns rebuilds drawn glyphs into text through a
 * per-font glyph table, and describe prints the ops as an indented trace.
 */
#include "support/RecordingGraphicsContext.h"

#include <cmath>
#include <map>

namespace quendle::testing
{
// Names used in failure messages and in describe's trace; "?" only for a value outside the
// enumeration.
const char* toString (OpKind kind)
{
    switch (kind)
    {
        case OpKind::fillRect: return "fillRect";
        case OpKind::fillRectList: return "fillRectList";
        case OpKind::fillPath: return "fillPath";
        case OpKind::drawImage: return "drawImage";
        case OpKind::drawLine: return "drawLine";
        case OpKind::drawGlyph: return "drawGlyph";
        case OpKind::setFill: return "setFill";
        case OpKind::setOpacity: return "setOpacity";
        case OpKind::setFont: return "setFont";
        case OpKind::setOrigin: return "setOrigin";
        case OpKind::addTransform: return "addTransform";
        case OpKind::clipToRectangle: return "clipToRectangle";
        case OpKind::clipToRectangleList: return "clipToRectangleList";
        case OpKind::excludeClipRectangle: return "excludeClipRectangle";
        case OpKind::clipToPath: return "clipToPath";
        case OpKind::clipToImageAlpha: return "clipToImageAlpha";
        case OpKind::saveState: return "saveState";
        case OpKind::restoreState: return "restoreState";
        case OpKind::beginTransparencyLayer: return "beginTransparencyLayer";
        case OpKind::endTransparencyLayer: return "endTransparencyLayer";
    }
    return "?";
}

//==============================================================================
bool RecordedOp::isDrawing() const noexcept
{
    // Only the six kinds that put pixels down count as drawing; drawingsOf, inColour, within and
    // textRuns all rely on this split.
    switch (kind)
    {
        case OpKind::fillRect:
        case OpKind::fillRectList:
        case OpKind::fillPath:
        case OpKind::drawImage:
        case OpKind::drawLine:
        case OpKind::drawGlyph:
            return true;
        case OpKind::setFill:
        case OpKind::setOpacity:
        case OpKind::setFont:
        case OpKind::setOrigin:
        case OpKind::addTransform:
        case OpKind::clipToRectangle:
        case OpKind::clipToRectangleList:
        case OpKind::excludeClipRectangle:
        case OpKind::clipToPath:
        case OpKind::clipToImageAlpha:
        case OpKind::saveState:
        case OpKind::restoreState:
        case OpKind::beginTransparencyLayer:
        case OpKind::endTransparencyLayer:
            return false;
    }
    return false;
}

// The path in the call's own space: the transform passed with the call is applied, the context's
// state transform is not.
juce::Path RecordedOp::userPath() const
{
    auto p = path;
    p.applyTransform (opTransform);
    return p;
}

juce::Rectangle<float> RecordedOp::userBounds() const
{
    // Bounds in the same user space as userPath; state changes, layers and save or restore give an
    // empty rectangle.
    switch (kind)
    {
        case OpKind::fillPath:
        case OpKind::clipToPath:
            return path.getBoundsTransformed (opTransform);
        case OpKind::fillRect:
        case OpKind::clipToRectangle:
        case OpKind::excludeClipRectangle:
            return rect;
        case OpKind::fillRectList:
        case OpKind::clipToRectangleList:
            return rects.getBounds();
        case OpKind::drawLine:
            // A rectangle from two corners spans them in either order: a line from (10, 5) to (2,
            // 8) gives (2, 5, 8, 3).
            return juce::Rectangle<float> (line.getStart(), line.getEnd());
        case OpKind::drawImage:
        case OpKind::clipToImageAlpha:
            return image.getBounds().toFloat().transformedBy (opTransform);
        case OpKind::drawGlyph:
            // A glyph has no ink size here: a zero-size box at the pen position the call's
            // transform moves to.
            return juce::Rectangle<float> (opTransform.getTranslationX(), opTransform.getTranslationY(), 0.0f, 0.0f);
        case OpKind::setFill:
        case OpKind::setOpacity:
        case OpKind::setFont:
        case OpKind::setOrigin:
        case OpKind::addTransform:
        case OpKind::saveState:
        case OpKind::restoreState:
        case OpKind::beginTransparencyLayer:
        case OpKind::endTransparencyLayer:
            break;
    }
    return {};
}

juce::Rectangle<float> RecordedOp::deviceBounds() const
{
    // The user box mapped through the state transform; under rotation this is the bounding box of
    // the turned corners.
    return userBounds().transformedBy (transform);
}

juce::Point<float> RecordedOp::glyphOrigin() const
{
    // Point (0, 0) through the call's transform, then the state transform: a glyph translated to
    // (12, 30) after setOrigin (100, 0) sits at (112, 30).
    return juce::Point<float>().transformedBy (opTransform.followedBy (transform));
}

//==============================================================================
RecordingGraphicsContext::RecordingGraphicsContext (juce::Rectangle<int> deviceArea)
{
    // The base state clips to the whole device area; popState never removes it, so stack.back()
    // always exists.
    State initial;
    initial.clip = deviceArea.toFloat();
    stack.push_back (initial);
}

RecordedOp& RecordingGraphicsContext::record (OpKind kind)
{
    // Snapshots the top state into the new op; callers fill their op-specific fields through the
    // returned reference straight away, before anything else is recorded.
    const auto& s = stack.back();
    RecordedOp op;
    op.kind = kind;
    op.fill = s.fill;
    op.opacity = s.opacity;
    op.colour = s.fill.colour;
    op.layerOpacity = s.layerOpacity;
    op.transform = s.transform;
    op.font = s.font;
    // Top-level ops have depth 0; describe indents by this.
    op.depth = static_cast<int> (stack.size()) - 1;
    ops.push_back (std::move (op));
    return ops.back();
}

void RecordingGraphicsContext::setOrigin (juce::Point<int> o)
{
    // Recorded before the change, so this op carries the transform it was applied to.
    record (OpKind::setOrigin).origin = o;
    auto& t = stack.back().transform;
    // The translation is applied before the existing transform, so it is in current user units:
    // under a scale of 2, setOrigin (10, 0) moves device origin by 20.
    t = juce::AffineTransform::translation (o.toFloat()).followedBy (t);
}

void RecordingGraphicsContext::addTransform (const juce::AffineTransform& added)
{
    record (OpKind::addTransform).opTransform = added;
    auto& t = stack.back().transform;
    // Same order as setOrigin: the added transform acts first, then whatever was in force.
    t = added.followedBy (t);
}

float RecordingGraphicsContext::getPhysicalPixelScaleFactor()
{
    const auto& t = stack.back().transform;
    // Without scale or rotation the factor is 1; otherwise the square root of the determinant's
    // size, so a uniform scale of 2 (determinant 4) gives 2.
    return t.isOnlyTranslation() ? 1.0f : std::sqrt (std::abs (t.getDeterminant()));
}

bool RecordingGraphicsContext::clipToDeviceRect (juce::Rectangle<float> deviceRect)
{
    auto& clip = stack.back().clip;
    // The clip only shrinks; the result tells the caller whether anything is left, as the clip
    // calls' return values require.
    clip = clip.getIntersection (deviceRect);
    return ! clip.isEmpty();
}

bool RecordingGraphicsContext::clipToRectangle (const juce::Rectangle<int>& r)
{
    // The op keeps the rectangle in user space while the clip is narrowed in device space.
    record (OpKind::clipToRectangle).rect = r.toFloat();
    return clipToDeviceRect (r.toFloat().transformedBy (stack.back().transform));
}

bool RecordingGraphicsContext::clipToRectangleList (const juce::RectangleList<int>& list)
{
    auto& op = record (OpKind::clipToRectangleList);
    for (const auto& r : list)
        op.rects.addWithoutMerging (r.toFloat());
    // The list is reduced to its bounding box, so two far-apart rectangles clip to the whole span
    // between them.
    return clipToDeviceRect (op.rects.getBounds().transformedBy (stack.back().transform));
}

void RecordingGraphicsContext::excludeClipRectangle (const juce::Rectangle<int>& r)
{
    // The tracked clip is a bounding box: excluding a part leaves it as it is.
    record (OpKind::excludeClipRectangle).rect = r.toFloat();
}

void RecordingGraphicsContext::clipToPath (const juce::Path& p, const juce::AffineTransform& t)
{
    auto& op = record (OpKind::clipToPath);
    op.path = p;
    op.opTransform = t;
    // A shape clips to its bounding box: a circular path leaves the square around it.
    clipToDeviceRect (p.getBoundsTransformed (t.followedBy (stack.back().transform)));
}

void RecordingGraphicsContext::clipToImageAlpha (const juce::Image& image, const juce::AffineTransform& t)
{
    auto& op = record (OpKind::clipToImageAlpha);
    op.image = image;
    op.opTransform = t;
    // The whole image rectangle becomes the clip; the alpha values are not consulted.
    clipToDeviceRect (image.getBounds().toFloat().transformedBy (t.followedBy (stack.back().transform)));
}

bool RecordingGraphicsContext::clipRegionIntersects (const juce::Rectangle<int>& r)
{
    // Tested against the device bounding box, so this may report an intersection the real clip
    // shape would not have.
    return stack.back().clip.intersects (r.toFloat().transformedBy (stack.back().transform));
}

juce::Rectangle<int> RecordingGraphicsContext::getClipBounds() const
{
    const auto& s = stack.back();
    // The device clip mapped back by the inverse transform and rounded outward: a clip of (0, 0,
    // 100, 50) under a scale of 2 gives (0, 0, 50, 25).
    return s.clip.transformedBy (s.transform.inverted()).getSmallestIntegerContainer();
}

bool RecordingGraphicsContext::isClipEmpty() const
{
    return stack.back().clip.isEmpty();
}

void RecordingGraphicsContext::saveState()
{
    // Recorded before the push, so the saveState op has the outer depth; the copy is marked as a
    // plain save so popState can tell what closes it.
    record (OpKind::saveState);
    auto copy = stack.back();
    copy.isLayer = false;
    stack.push_back (copy);
}

void RecordingGraphicsContext::restoreState()
{
    // Recorded before the pop, so restoreState appears at the inner depth.
    record (OpKind::restoreState);
    popState (false);
}

void RecordingGraphicsContext::beginTransparencyLayer (float layerOpacity)
{
    record (OpKind::beginTransparencyLayer).value = layerOpacity;
    auto copy = stack.back();
    copy.isLayer = true;
    // Layer opacities multiply: a 0.5 layer inside a 0.5 layer gives ops within it a layerOpacity
    // of 0.25.
    copy.layerOpacity *= layerOpacity;
    stack.push_back (copy);
}

void RecordingGraphicsContext::endTransparencyLayer()
{
    record (OpKind::endTransparencyLayer);
    popState (true);
}

void RecordingGraphicsContext::popState (bool layer)
{
    // An unbalanced restore is a fault of the code under test: make it visible, not fatal.
    if (stack.size() <= 1)
    {
        // The base state is kept even then, so later ops still have a state to record.
        ADD_FAILURE() << (layer ? "endTransparencyLayer" : "restoreState") << " without a matching save";
        return;
    }
    if (stack.back().isLayer != layer)
        ADD_FAILURE() << (layer ? "endTransparencyLayer closes a saved state" : "restoreState closes a layer");
    stack.pop_back();
}

// As in the software renderer: the opacity replaces the alpha of the fill in effect, and a new fill
// starts opaque again.
void RecordingGraphicsContext::setFill (const juce::FillType& f)
{
    // State changes before recording, so unlike setOrigin the setFill op carries the new fill.
    stack.back().fill = f;
    stack.back().opacity = 1.0f;
    record (OpKind::setFill);
}

void RecordingGraphicsContext::setOpacity (float o)
{
    // Through FillType::setOpacity the fill's colour takes this alpha, so later ops' colour
    // already shows it.
    stack.back().fill.setOpacity (o);
    stack.back().opacity = o;
    record (OpKind::setOpacity).value = o;
}

void RecordingGraphicsContext::fillRect (const juce::Rectangle<int>& r, bool replaceExistingContents)
{
    auto& op = record (OpKind::fillRect);
    op.rect = r.toFloat();
    // Only the integer variant carries this flag; the float one leaves it at its default.
    op.replaceExistingContents = replaceExistingContents;
}

void RecordingGraphicsContext::fillRect (const juce::Rectangle<float>& r)
{
    record (OpKind::fillRect).rect = r;
}

void RecordingGraphicsContext::fillRectList (const juce::RectangleList<float>& list)
{
    record (OpKind::fillRectList).rects = list;
}

void RecordingGraphicsContext::fillPath (const juce::Path& p, const juce::AffineTransform& t)
{
    auto& op = record (OpKind::fillPath);
    op.path = p;
    op.opTransform = t;
}

void RecordingGraphicsContext::drawImage (const juce::Image& image, const juce::AffineTransform& t)
{
    auto& op = record (OpKind::drawImage);
    op.image = image;
    op.opTransform = t;
}

void RecordingGraphicsContext::drawLine (const juce::Line<float>& l)
{
    record (OpKind::drawLine).line = l;
}

void RecordingGraphicsContext::setFont (const juce::Font& f)
{
    // Changed before recording, so the setFont op holds the new font that describe prints.
    stack.back().font = f;
    record (OpKind::setFont);
}

const juce::Font& RecordingGraphicsContext::getFont()
{
    // Read from the top state, so a font set inside a saved state reverts on restore.
    return stack.back().font;
}

void RecordingGraphicsContext::drawGlyph (int glyphNumber, const juce::AffineTransform& t)
{
    auto& op = record (OpKind::drawGlyph);
    // Only the glyph number is kept; textRuns maps it back to a character.
    op.glyph = glyphNumber;
    op.opTransform = t;
}

//==============================================================================
Ops recordPaint (juce::Component& component)
{
    // The false argument lets the component's own alpha level apply, as in a normal paint.
    return recordDrawing (component.getLocalBounds(), [&component] (juce::Graphics& g)
                          { component.paintEntireComponent (g, false); });
}

Ops recordDrawing (juce::Rectangle<int> area, const std::function<void (juce::Graphics&)>& paint)
{
    RecordingGraphicsContext context (area);
    {
        juce::Graphics g (context);
        paint (g);
    }
    return context.getOps();
}

//==============================================================================
Ops filterOps (const Ops& ops, const std::function<bool (const RecordedOp&)>& keep)
{
    // Keeps order; the kept ops are copies, so indices into the result differ from those into the
    // input.
    Ops kept;
    for (const auto& op : ops)
        if (keep (op))
            kept.push_back (op);
    return kept;
}

Ops drawingsOf (const Ops& ops)
{
    return filterOps (ops, [] (const RecordedOp& op) { return op.isDrawing(); });
}

Ops ofKind (const Ops& ops, OpKind kind)
{
    return filterOps (ops, [kind] (const RecordedOp& op) { return op.kind == kind; });
}

Ops inColour (const Ops& ops, juce::Colour colour)
{
    // Gradient and image fills never match, even when their stored colour equals the one asked
    // for.
    return filterOps (ops, [colour] (const RecordedOp& op)
                      { return op.isDrawing() && op.fill.isColour() && op.colour == colour; });
}

Ops within (const Ops& ops, juce::Rectangle<float> area)
{
    // A whisker of slack, so a shape drawn exactly on the area's edge still counts as inside.
    const auto slack = area.expanded (1.0e-3f);
    // Uses user bounds, before the state transform: ops a child paints after its setOrigin are
    // measured in the child's own coordinates.
    return filterOps (ops, [slack] (const RecordedOp& op)
                      { return op.isDrawing() && slack.contains (op.userBounds()); });
}

//==============================================================================
juce::Path linePath (juce::Line<float> line, float thickness)
{
    juce::Path p;
    p.addLineSegment (line, thickness);
    return p;
}

juce::Path strokedPath (const juce::Path& path, const juce::PathStrokeType& stroke, float pixelScale)
{
    juce::Path p;
    // pixelScale goes in as the stroke's accuracy factor, as Graphics::strokePath does with the
    // context's physical pixel scale, so expected outlines can match strokes made at that scale.
    stroke.createStrokedPath (p, path, {}, pixelScale);
    return p;
}

juce::Path roundedRectPath (juce::Rectangle<float> r, float cornerSize)
{
    juce::Path p;
    p.addRoundedRectangle (r, cornerSize);
    return p;
}

juce::Path roundedRectOutline (juce::Rectangle<float> r, float cornerSize, float thickness)
{
    return strokedPath (roundedRectPath (r, cornerSize), juce::PathStrokeType (thickness));
}

juce::Path ellipsePath (juce::Rectangle<float> area)
{
    juce::Path p;
    p.addEllipse (area);
    return p;
}

juce::Path ellipseOutline (juce::Rectangle<float> area, float thickness)
{
    // The framework builds a circle's ring from two ellipses instead of stroking it.
    if (area.getWidth() == area.getHeight())
    {
        juce::Path p;
        p.addEllipse (area.expanded (thickness * 0.5f));
        p.addEllipse (area.reduced (thickness * 0.5f));
        p.setUsingNonZeroWinding (false);
        return p;
    }
    return strokedPath (ellipsePath (area), juce::PathStrokeType (thickness));
}

namespace
{
struct PathElement
{
    juce::Path::Iterator::PathElementType type;
    // Room for three points; only the first pointCount of them carry meaning.
    float points[6];
};

std::vector<PathElement> elementsOf (const juce::Path& path)
{
    std::vector<PathElement> elements;
    // The iterator keeps curves as curves, so elements compare one to one with the path as built.
    juce::Path::Iterator it (path);
    while (it.next())
        elements.push_back ({ it.elementType, { it.x1, it.y1, it.x2, it.y2, it.x3, it.y3 } });
    return elements;
}

int pointCount (juce::Path::Iterator::PathElementType type)
{
    switch (type)
    {
        case juce::Path::Iterator::startNewSubPath:
        case juce::Path::Iterator::lineTo: return 1;
        case juce::Path::Iterator::quadraticTo: return 2;
        case juce::Path::Iterator::cubicTo: return 3;
        case juce::Path::Iterator::closePath: return 0;
    }
    return 0;
}

juce::String boundsText (juce::Rectangle<float> r)
{
    // Three decimals, enough to show sub-pixel differences in failure messages.
    return "(" + juce::String (r.getX(), 3) + ", " + juce::String (r.getY(), 3) + ", " + juce::String (r.getWidth(), 3)
           + ", " + juce::String (r.getHeight(), 3) + ")";
}
} // namespace

::testing::AssertionResult samePath (const juce::Path& actual, const juce::Path& expected, float tolerance)
{
    const auto a = elementsOf (actual), e = elementsOf (expected);
    const auto where = [&] { return " (actual bounds " + boundsText (actual.getBounds()) + ", expected "
                                    + boundsText (expected.getBounds()) + ")"; };

    // Checked first: the same outline under another winding rule fills differently.
    if (actual.isUsingNonZeroWinding() != expected.isUsingNonZeroWinding())
        return ::testing::AssertionFailure() << "winding rules differ" << where();
    if (a.size() != e.size())
        return ::testing::AssertionFailure() << a.size() << " path elements, expected " << e.size() << where();

    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].type != e[i].type)
            return ::testing::AssertionFailure() << "element " << i << " differs in type" << where();
        // Only coordinates the element uses are compared; with tolerance 0.01, 10.004 against 10.0
        // passes, and closePath compares none.
        for (int k = 0; k < 2 * pointCount (a[i].type); ++k)
            if (std::abs (a[i].points[k] - e[i].points[k]) > tolerance)
                return ::testing::AssertionFailure() << "element " << i << " coordinate " << k << " is "
                                                     << a[i].points[k] << ", expected " << e[i].points[k] << where();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult fillsPath (const RecordedOp& op, const juce::Path& expected, float tolerance)
{
    if (op.kind != OpKind::fillPath)
        return ::testing::AssertionFailure() << "the operation is " << toString (op.kind) << ", not fillPath";
    // Compared in the call's own space, without the state transform.
    return samePath (op.userPath(), expected, tolerance);
}

//==============================================================================
namespace
{
struct GlyphInfo
{
    juce::juce_wchar character;
    float advance;
};

struct GlyphTable
{
    std::map<int, GlyphInfo> glyphs;
    float spaceAdvance = 0.0f;
};

/** Glyph numbers belong to a typeface: lay out every character a caption may use once and read
    back which glyph each became. */
const GlyphTable& glyphTableFor (const juce::Font& font)
{
    static std::map<juce::String, GlyphTable> tables;
    // Two fonts share a table only when name, style, height and horizontal scale all agree; the
    // static cache lasts for the whole test run.
    const auto key = font.getTypefaceName() + "|" + font.getTypefaceStyle() + "|" + juce::String (font.getHeight())
                     + "|" + juce::String (font.getHorizontalScale());

    auto found = tables.find (key);
    if (found != tables.end())
        return found->second;

    juce::String characters;
    // Printable ASCII from space to tilde.
    for (juce::juce_wchar c = 32; c < 127; ++c)
        characters += juce::String::charToString (c);
    // Degree, micro, times, en and em dash, minus, ellipsis, arrows, check mark: the symbols a label or
    // tooltip may show.
    for (const juce::juce_wchar c : { 0xb0, 0xb5, 0xd7, 0x2013, 0x2014, 0x2212, 0x2026, 0x2191, 0x2193, 0x2713 })
        characters += juce::String::charToString (c);

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    // offsets holds one more entry than glyphs, so offsets[i + 1] minus offsets[i] is the advance
    // of glyph i.
    font.getGlyphPositions (characters, glyphs, offsets);

    GlyphTable table;
    auto c = characters.getCharPointer();
    // Pairs glyph i with character i, stopping when either runs out; a glyph number reached by two
    // characters keeps the first.
    for (int i = 0; i < glyphs.size() && ! c.isEmpty(); ++i)
    {
        const GlyphInfo info { c.getAndAdvance(), offsets[i + 1] - offsets[i] };
        table.glyphs.emplace (glyphs[i], info);
        if (info.character == ' ')
            table.spaceAdvance = info.advance;
    }
    return tables.emplace (key, std::move (table)).first->second;
}

bool continuesRun (const TextRun& run, const RecordedOp& op)
{
    // The x position is not checked here; gaps along the line become spaces in textRuns.
    return op.font == run.font && op.colour == run.colour && op.fill.isColour()
           && std::abs (op.glyphOrigin().y - run.origin.y) < 0.01f;
}
} // namespace

std::vector<TextRun> textRuns (const Ops& ops)
{
    // Glyph ops extend the open run; any other drawing op closes it, while state changes and clips
    // leave it open. opIndices refer to positions in the ops passed in.
    std::vector<TextRun> runs;
    bool runOpen = false;
    float expectedNextX = 0.0f;

    for (size_t i = 0; i < ops.size(); ++i)
    {
        const auto& op = ops[i];
        if (! op.isDrawing())
            continue;
        if (op.kind != OpKind::drawGlyph)
        {
            runOpen = false;
            continue;
        }

        const auto& table = glyphTableFor (op.font);
        const auto found = table.glyphs.find (op.glyph);
        // A glyph outside the table reads as U+FFFD with no advance.
        const auto info = found != table.glyphs.end() ? found->second : GlyphInfo { 0xfffd, 0.0f };
        const auto origin = op.glyphOrigin();
        // Length of the state transform's x axis: a plain scale of 2 gives 2, and the same holds
        // when that scale is rotated.
        const auto xScale = std::hypot (op.transform.mat00, op.transform.mat10);

        if (! runOpen || ! continuesRun (runs.back(), op))
        {
            TextRun run;
            run.font = op.font;
            run.colour = op.colour;
            run.origin = origin;
            // The box starts at the baseline origin raised by the ascent, one font height tall and
            // no width; each glyph then widens it.
            run.bounds = { origin.x, origin.y - op.font.getAscent(), 0.0f, op.font.getHeight() };
            runs.push_back (run);
            runOpen = true;
        }
        else
        {
            // Spaces are never drawn: a gap of about a space's width or more stands for them.
            const auto spaceWidth = table.spaceAdvance * xScale;
            const auto gap = origin.x - expectedNextX;
            // The gap is counted in space widths and rounded: with spaces 4 wide, a gap of 7.5
            // gives two spaces, 1.9 gives none, and an overlap gives none.
            for (auto n = spaceWidth > 0.0f ? juce::roundToInt (gap / spaceWidth) : 0; n > 0; --n)
                runs.back().text += " ";
        }

        auto& run = runs.back();
        run.text += juce::String::charToString (info.character);
        run.opIndices.push_back (i);
        // The next glyph of the same word is expected where this one's scaled advance ends.
        expectedNextX = origin.x + info.advance * xScale;
        run.bounds = run.bounds.withRight (expectedNextX);
    }
    return runs;
}

//==============================================================================
juce::String describe (const RecordedOp& op)
{
    juce::String s;
    // Two spaces per stack level, so ops inside a saved state or layer stand indented under it.
    s << juce::String::repeatedString ("  ", op.depth) << toString (op.kind);

    switch (op.kind)
    {
        case OpKind::fillRect:
        case OpKind::fillRectList:
        case OpKind::fillPath:
        case OpKind::drawImage:
        case OpKind::drawLine:
            // Drawing ops print their user bounds and then fall through to the fill below.
            s << " " << boundsText (op.userBounds());
            break;
        case OpKind::drawGlyph:
            s << " #" << op.glyph << " at " << op.glyphOrigin().toString();
            break;
        case OpKind::clipToRectangle:
        case OpKind::clipToRectangleList:
        case OpKind::excludeClipRectangle:
        case OpKind::clipToPath:
        case OpKind::clipToImageAlpha:
            s << " " << boundsText (op.userBounds());
            return s;
        case OpKind::setFont:
            s << " " << op.font.getTypefaceName() << " " << op.font.getTypefaceStyle() << " " << op.font.getHeight();
            return s;
        case OpKind::setOrigin:
            s << " " << op.origin.toString();
            return s;
        case OpKind::addTransform:
            s << " [" << op.opTransform.mat00 << " " << op.opTransform.mat01 << " " << op.opTransform.mat02 << " / "
              << op.opTransform.mat10 << " " << op.opTransform.mat11 << " " << op.opTransform.mat12 << "]";
            return s;
        case OpKind::setOpacity:
        case OpKind::beginTransparencyLayer:
            s << " " << op.value;
            return s;
        case OpKind::setFill:
            break;
        case OpKind::saveState:
        case OpKind::restoreState:
        case OpKind::endTransparencyLayer:
            return s;
    }

    // A gradient is shown by its two points and its first and last colours; stops between are left
    // out.
    if (op.fill.isGradient())
        s << " gradient " << op.fill.gradient->point1.toString() << " -> " << op.fill.gradient->point2.toString()
          << " " << op.fill.gradient->getColour (0).toString() << " -> "
          << op.fill.gradient->getColour (op.fill.gradient->getNumColours() - 1).toString();
    else if (op.fill.isTiledImage())
        s << " image fill";
    else
        s << " " << op.colour.toString();
    return s;
}

juce::String describe (const Ops& ops)
{
    juce::String s;
    // One line per op, in recorded order.
    for (const auto& op : ops)
        s << describe (op) << "\n";
    return s;
}
} // namespace quendle::testing
