/*
 * A LookAndFeel_V4 that paints popup menus and alert windows in the flatCream palette. The
 * constructor fills the colour table for the base class's painters that are not overridden, while
 * the popup background, item and section-header painters build a fresh flatCream theme on each
 * call. Item sizing measures the label in getPopupMenuFont and passes that width to
 * idealItemWidthForTextWidth, so painting and sizing use the same font.
 * getFlatCreamAlertLookAndFeel hands out one static instance.
 */
#include "editor/FlatCreamAlertLookAndFeel.h"

#include "widgets/FontOptions.h"
#include "widgets/Theme.h"

#include <algorithm>
#include <cmath>

FlatCreamAlertLookAndFeel::FlatCreamAlertLookAndFeel()
{
    const auto theme = quilm::Theme::flatCream();

    setColour (juce::AlertWindow::backgroundColourId, theme.background);
    setColour (juce::AlertWindow::textColourId, theme.text);
    setColour (juce::AlertWindow::outlineColourId, theme.outline);
    setColour (juce::TextButton::buttonColourId, theme.face);
    setColour (juce::TextButton::buttonOnColourId, theme.accent);
    setColour (juce::TextButton::textColourOffId, theme.text);
    // On-state button text takes the background colour so it stays readable on the accent fill.
    setColour (juce::TextButton::textColourOnId, theme.background);
    setColour (juce::PopupMenu::backgroundColourId, theme.background);
    setColour (juce::PopupMenu::textColourId, theme.text);
    setColour (juce::PopupMenu::headerTextColourId, theme.textDim);
    setColour (juce::PopupMenu::highlightedTextColourId, theme.textStrong);
}

FlatCreamAlertLookAndFeel::~FlatCreamAlertLookAndFeel() = default;

juce::AlertWindow* FlatCreamAlertLookAndFeel::createAlertWindow (const juce::String& title,
                                                                const juce::String& message,
                                                                const juce::String& button1,
                                                                const juce::String& button2,
                                                                const juce::String& button3,
                                                                juce::MessageBoxIconType iconType, int numButtons,
                                                                juce::Component* associatedComponent)
{
    // The base class builds the window; setLookAndFeel then makes it paint with this look rather
    // than the one its associated component uses, and a null window is passed through untouched.
    auto* window = juce::LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType,
                                                            numButtons, associatedComponent);
    if (window != nullptr)
        window->setLookAndFeel (this);
    return window;
}

void FlatCreamAlertLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto theme = quilm::Theme::flatCream();

    // A vertical gradient runs from a slightly brightened background at the top to
    // backgroundBottom at the bottom, framed by a 1-pixel outline.
    g.setGradientFill (juce::ColourGradient (theme.background.brighter (0.04f), 0.0f, 0.0f, theme.backgroundBottom,
                                             0.0f, (float) height, false));
    g.fillRect (0, 0, width, height);

    g.setColour (theme.outline);
    g.drawRect (0, 0, width, height, 1);
}

void FlatCreamAlertLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                   bool isSeparator, bool isActive, bool isHighlighted,
                                                   bool isTicked, bool hasSubMenu, const juce::String& text,
                                                   const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                                   const juce::Colour* textColour)
{
    const auto theme = quilm::Theme::flatCream();
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // A separator is a 1-pixel line at mid-height, inset 10 pixels on each side; the max keeps the
    // width from going negative for items narrower than 20.
    if (isSeparator)
    {
        g.setColour (theme.outline);
        g.fillRect (juce::Rectangle<int> (x + 10, y + h / 2, std::max (0, w - 20), 1));
        return;
    }

    // An inactive item replaces even a colour the caller passed with the dimmed text colour.
    auto textCol = textColour != nullptr ? *textColour : theme.text;
    if (! isActive)
        textCol = theme.textDim.withAlpha (0.43f);

    // The alpha is multiplied, so an inactive unticked mark ends up at 0.43 × 0.52 alpha.
    auto markCol = isTicked ? theme.accent : textCol;
    markCol = markCol.withMultipliedAlpha (isActive ? 1.0f : 0.52f);

    // Only active items highlight: a faint accent fill inset 4 pixels at the sides, plus a 2-pixel
    // accent bar at the left edge that is at least 2 pixels tall.
    if (isHighlighted && isActive)
    {
        g.setColour (theme.accent.withAlpha (0.14f));
        g.fillRoundedRectangle (juce::Rectangle<float> ((float) x + 4.0f, (float) y + 1.0f, (float) std::max (0, w - 8),
                                                        (float) std::max (0, h - 2)),
                                2.5f);
        g.setColour (theme.accent.withAlpha (0.88f));
        g.fillRoundedRectangle (juce::Rectangle<float> ((float) x + 4.0f, (float) y + 4.0f, 2.0f,
                                                        (float) std::max (2, h - 8)),
                                1.0f);
    }

    // Content is inset 11 pixels on each side. The tick column is at most 15 wide, and restW
    // shrinks as the arrow and shortcut claim space: for w = 186, contentW is 164 and restW is
    // 149; a submenu leaves 139 and a shortcut 95 for the label.
    const int left = x + 11, top = y + 1;
    const int contentW = std::max (0, w - 22), contentH = std::max (0, h - 2);
    const int tickW = std::min (contentW, 15);
    int restW = contentW - tickW;

    g.setColour (markCol);

    // An icon takes the tick column in place of a tick, is only ever shrunk to fit, and fades to
    // 0.45 opacity when inactive.
    if (icon != nullptr)
    {
        icon->drawWithin (g,
                          juce::Rectangle<float> ((float) left + 2.5f, (float) top + 2.5f,
                                                  (float) std::max (0, tickW - 5), (float) std::max (0, contentH - 5)),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          isActive ? 1.0f : 0.45f);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        const juce::Rectangle<float> tickArea ((float) left + 2.5f, (float) top + 3.0f,
                                               (float) std::max (0, tickW - 5), (float) std::max (0, contentH - 6));
        g.fillPath (tick, tick.getTransformToScaleToFit (tickArea, true));
    }

    // The chevron sits at the right end of the content and is stroked in the mark colour.
    if (hasSubMenu)
    {
        const int arrowW = std::min (restW, 10);
        const auto ax = (float) (left + contentW - arrowW);
        const auto cy = (float) top + (float) contentH * 0.5f;

        juce::Path chevron;
        chevron.startNewSubPath (ax + 2.0f, cy - 3.0f);
        chevron.lineTo (ax + (float) arrowW - 1.0f, cy);
        chevron.lineTo (ax + 2.0f, cy + 3.0f);
        g.strokePath (chevron, juce::PathStrokeType (1.2f));
        restW -= arrowW;
    }

    // The label starts after the tick column whether or not anything is drawn in it, so all labels
    // line up.
    const int textX = left + tickW;

    // The shortcut is right-aligned in the last 44 pixels of the remaining width and still drawn
    // in the mark colour set above.
    if (shortcutKeyText.isNotEmpty())
    {
        const int shortcutW = std::min (restW, 44);
        g.setFont (quilm::FontOptions (9.0f));
        g.drawFittedText (shortcutKeyText, textX + restW - shortcutW, top, shortcutW, contentH,
                          juce::Justification::centredRight, 1, 0.76f);
        restW -= shortcutW;
    }

    g.setColour (textCol);
    g.setFont (getPopupMenuFont());
    // The label gets whatever width is left, on one line, squeezed horizontally down to 76% before
    // it is truncated.
    g.drawFittedText (text, textX, top, restW, contentH, juce::Justification::centredLeft, 1, 0.76f);
}

void FlatCreamAlertLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                            const juce::String& sectionName)
{
    const auto theme = quilm::Theme::flatCream();
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // A header has an accent bar up to 3 wide at x + 8, a gap of up to 7, the upper-cased name in
    // bold dim text, and a 1-pixel outline along the bottom.
    const int barsW = std::max (0, w - 16), barsH = std::max (0, h - 4);
    const int bar = std::min (barsW, 3);

    g.setColour (theme.accent);
    g.fillRoundedRectangle (juce::Rectangle<float> ((float) x + 8.0f, (float) y + 3.0f, (float) bar,
                                                    (float) std::max (0, barsH - 2)),
                            1.0f);

    const int gap = std::min (barsW - bar, 7);
    g.setColour (theme.textDim);
    g.setFont (quilm::FontOptions (10.0f, juce::Font::bold));
    g.drawFittedText (sectionName.toUpperCase(), x + 8 + bar + gap, y + 2, barsW - bar - gap, barsH,
                      juce::Justification::centredLeft, 1, 0.78f);

    g.setColour (theme.outline);
    g.fillRect (juce::Rectangle<int> (x + 8, y + h - 1, w - 16, 1));
}

// The same font is used to measure items in getIdealPopupMenuItemSize, so measured and painted
// widths agree.
juce::Font FlatCreamAlertLookAndFeel::getPopupMenuFont()
{
    return quilm::FontOptions (11.0f, juce::Font::bold);
}

void FlatCreamAlertLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                           int standardMenuItemHeight, int& idealWidth,
                                                           int& idealHeight)
{
    // Separators get a fixed 64 × 7 size.
    if (isSeparator)
    {
        idealWidth = 64;
        idealHeight = 7;
        return;
    }

    // The caller's standard height is used when it is positive, otherwise 26.
    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : 26;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (getPopupMenuFont(), text, 0.0f, 0.0f);
    // The label's width comes from its glyph bounding box in the menu font, with trailing
    // whitespace included.
    idealWidth = idealItemWidthForTextWidth (glyphs.getBoundingBox (0, -1, true).getWidth());
}

int FlatCreamAlertLookAndFeel::idealItemWidthForTextWidth (float textWidth)
{
    const auto textW = (int) std::ceil (textWidth);
    // For example, a width of 100.2 rounds up to 101, below 148, so the item is 186 wide; 160
    // gives 199. The two rules meet with no jump: 147 gives 186 and 148 gives 187.
    return textW < 148 ? 186 : textW + 39;
}

FlatCreamAlertLookAndFeel& getFlatCreamAlertLookAndFeel()
{
    // A function-local static is built on the first call, and every later call returns that same
    // object.
    static FlatCreamAlertLookAndFeel instance;
    return instance;
}
