#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Popup menus and alert windows in the light cream palette, shared by every editor of the module.
    Each painter takes a fresh cream theme when it runs; the framework colours that the base's own
    painters read sit in the colour table. */
class FlatCreamAlertLookAndFeel : public juce::LookAndFeel_V4
{
public:
    FlatCreamAlertLookAndFeel();
    ~FlatCreamAlertLookAndFeel() override;

    /** The window takes this look-and-feel as its own, whatever its associated component uses. */
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;

    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;

    juce::Font getPopupMenuFont() override;

    /** Items are at least 186 wide; a wider text gets 39 pixels beside it. */
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    /** The width rule of a menu item whose text measures textWidth in the menu font. */
    static int idealItemWidthForTextWidth (float textWidth);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlatCreamAlertLookAndFeel)
};

/** The one instance, made on first use and kept until the module unloads. */
FlatCreamAlertLookAndFeel& getFlatCreamAlertLookAndFeel();
