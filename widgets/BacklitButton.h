#pragma once

#include "widgets/PointerInput.h"
#include "widgets/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quilm
{
/** A toggle button shown as a lit or unlit face: a flat pill (optionally raised) or a key in a dark
    bezel with an LED glow behind the lit face. It lights in the theme's accent unless it was given
    an LED colour of its own, and stays lit while it is held down. Only the primary mouse button
    presses it. */
class BacklitButton : public IgnoresSecondaryButton<juce::Button>
{
public:
    explicit BacklitButton (const juce::String& buttonText = {});
    ~BacklitButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawAsHighlighted, bool shouldDrawAsDown) override;
    void paintFlat (juce::Graphics& g, juce::Rectangle<float> bounds, bool shouldDrawAsHighlighted,
                    bool shouldDrawAsDown);

    void setTheme (const Theme& newTheme);
    void setFlat (bool shouldBeFlat);
    void setRaised (bool shouldBeRaised);
    /** Lights the button in this colour from now on instead of the theme's accent. */
    void setLedColour (juce::Colour colour);

    const Theme& getTheme() const noexcept { return theme; }
    juce::Colour getLedColour() const noexcept { return ledColour; }
    bool usesThemeAccent() const noexcept { return useThemeAccent; }
    bool isFlat() const noexcept { return flat; }
    bool isRaised() const noexcept { return raised; }

    /** The lit colour: the theme's accent or the button's own LED colour. */
    juce::Colour onColour() const;
    /** Lit while toggled on, and while held down. */
    bool isLit (bool shouldDrawAsDown) const;

    /** The area a face is drawn in: the local bounds less 2 on every side. */
    static juce::Rectangle<float> faceArea (juce::Rectangle<float> localBounds);

private:
    void paintBezel (juce::Graphics& g, juce::Rectangle<float> r, bool shouldDrawAsHighlighted, bool shouldDrawAsDown);
    void paintRaisedFace (juce::Graphics& g, juce::Rectangle<float> r, bool lit, bool shouldDrawAsHighlighted,
                          bool shouldDrawAsDown);
    void paintPlainFace (juce::Graphics& g, juce::Rectangle<float> r, bool lit, bool shouldDrawAsHighlighted);

    Theme theme = Theme::midnight();
    juce::Colour ledColour { 0xffffffff };
    bool useThemeAccent = true;
    bool flat = false;
    bool raised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BacklitButton)
};
} // namespace quilm
