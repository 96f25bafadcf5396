#pragma once

#include "widgets/PointerInput.h"
#include "widgets/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

namespace quilm
{
/** A linear fader that draws its own track, scale and cap in one of four looks:
    0 console slot with a dark grooved cap (also any unknown style), 1 console slot with a ribbed
    cap in capColour, 2 flat track with a pill cap, 3 shaded flat track with a shaded pill cap.
    The flat looks can print the value on the cap. Vertical unless the slider style is
    LinearHorizontal. Owners assign the public members and then repaint. */
class Fader : public IgnoresSecondaryButton<juce::Slider>
{
public:
    Fader();
    ~Fader() override;

    void paint (juce::Graphics& g) override;
    /** Presses and drags move the value along the travel the fader draws. A press on the cap keeps
        the value and the point grabbed stays under the pointer; a press elsewhere on the track moves
        the cap there. The secondary button changes nothing. */
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    void paintFlat (juce::Graphics& g, juce::Rectangle<float> bounds, bool vertical, float proportion, bool shaded);
    /** Cap shadow, then the console cap (or the ribbed cap in style 1). */
    void drawCap (juce::Graphics& g, juce::Rectangle<float> cap, bool vertical);
    void drawRibbedCap (juce::Graphics& g, juce::Rectangle<float> cap, bool vertical);
    void paintPillCap (juce::Graphics& g, juce::Rectangle<float> cap, bool shaded);
    /** The slider's value on the cap; nothing unless showCapValue. */
    void drawCapValue (juce::Graphics& g, juce::Rectangle<float> cap);

    /** -60..+6 dB style console law: 0 dB at three quarters of the travel, -20 dB at four tenths,
        linear in between. Rising and continuous only for minDb < -20 < 0 < maxDb. */
    static juce::NormalisableRange<double> consoleTaperRange (double minDb, double maxDb);

    /** Where a look puts its track and its cap inside the component. */
    struct Layout
    {
        bool vertical = true;
        /** Centre of the track at proportion 0 (the bottom, or the left when horizontal). */
        juce::Point<float> start;
        /** Distance from proportion 0 to proportion 1; never negative. */
        float travel = 0.0f;
        juce::Rectangle<float> cap;

        /** Centre of the track at a proportion of the travel. */
        juce::Point<float> pointAt (float proportion) const;
        /** The band of the given thickness along the whole travel, centred on the track. */
        juce::Rectangle<float> band (float thickness) const;
    };

    /** Styles 0 and 1 (and any unknown style, which draws as 0). */
    static Layout consoleLayout (juce::Rectangle<float> bounds, int style, bool vertical, float proportion);
    /** Styles 2 and 3: the larger cap when the value is printed on it. */
    static Layout flatLayout (juce::Rectangle<float> bounds, bool showCapValue, bool vertical, float proportion);
    /** This fader's look in bounds: the geometry painting and the pointer share. */
    Layout layoutFor (juce::Rectangle<float> bounds, float proportion) const;
    /** "+6.0", "-3.5", "0.0", "-12", "+10": one decimal below 9.95 in size, whole numbers above. */
    static juce::String capValueText (double value);

    Theme theme = Theme::midnight();
    int style = 0;
    bool showCapValue = false;
    juce::Colour capColour { 0xffd05848 };
    /** (proportion of the travel, label); an empty label draws the tick only. */
    std::vector<std::pair<float, juce::String>> scaleMarks;

private:
    void paintConsole (juce::Graphics& g, const Layout& layout);
    void drawFlat (juce::Graphics& g, const Layout& layout, bool shaded);
    /** The event moved to where the framework slider's own mapping gives the proportion of this
        fader's travel under the grabbed point of the cap (its centre unless the press was on it). */
    juce::MouseEvent onSliderTravel (const juce::MouseEvent& e);
    /** While the pointer is back where it grabbed the cap, the value it had then, exactly. */
    double snapValue (double attemptedValue, DragMode dragMode) override;
    /** Distance along the travel (up or right positive) from the cap's centre to a point. */
    static float offsetAlongTravel (const Layout& layout, juce::Point<float> point);
    void drawConsoleScale (juce::Graphics& g, const Layout& layout);
    void drawFlatScale (juce::Graphics& g, const Layout& layout);
    void drawFlatTrack (juce::Graphics& g, const Layout& layout, bool shaded);
    /** The cap's position: the value's proportion, or the bottom for a value that is not a number. */
    float capProportion();
    bool isVertical() const;
    /** Styles 2 and 3; every other style draws as a console fader. */
    bool isFlatLook() const;

    /** Where the press of the current gesture took the cap, relative to its centre along the
        travel; 0 for a press off the cap. */
    float grabOffset = 0.0f;
    bool grabbedCap = false;
    double valueAtGrab = 0.0;
    juce::Point<float> grabPoint, pointer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Fader)
};
} // namespace quilm
