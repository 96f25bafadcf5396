#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quendle::testing
{
/** One press of a mouse button (the left one unless told) on a component, then drags and a release,
    delivered as the framework delivers them to a component: the same juce::MouseEvent objects from
    the desktop's main mouse source, with the press position, time, click count and drag flag carried
    along; the release carries the button let go, and the release of a second click is followed by
    the double-click. Works without a display, where no native window can route real input. */
class MouseGesture
{
public:
    MouseGesture (juce::Component& target, juce::Point<float> pressAt, int numberOfClicks = 1,
                  juce::ModifierKeys button = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
        : component (target), downAt (pressAt), downTime (juce::Time::getCurrentTime()), lastAt (pressAt),
          clicks (numberOfClicks), buttonDown (button)
    {
        component.mouseDown (event (pressAt, buttonDown));
    }

    ~MouseGesture()
    {
        if (! released)
            release();
    }

    void dragTo (juce::Point<float> position)
    {
        lastAt = position;
        dragged = dragged || position != downAt;
        component.mouseDrag (event (position, buttonDown));
    }

    /** Lets go where the last drag (or the press) left the mouse. */
    void release()
    {
        released = true;
        component.mouseUp (event (lastAt, buttonDown));
        if (clicks >= 2)
            component.mouseDoubleClick (event (lastAt, buttonDown));
    }

private:
    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods) const
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &component, &component,
                                 juce::Time::getCurrentTime(), downAt, downTime, clicks, dragged);
    }

    juce::Component& component;
    juce::Point<float> downAt;
    juce::Time downTime;
    juce::Point<float> lastAt;
    int clicks = 1;
    juce::ModifierKeys buttonDown;
    bool dragged = false;
    bool released = false;
};

const juce::ModifierKeys kLeftButton { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys kRightButton { juce::ModifierKeys::rightButtonModifier };

/** Press and release at one point. */
inline void click (juce::Component& component, juce::Point<float> at, juce::ModifierKeys button = kLeftButton)
{
    MouseGesture (component, at, 1, button).release();
}

/** Two clicks at one point, the second counted as a double-click. */
inline void doubleClick (juce::Component& component, juce::Point<float> at)
{
    click (component, at);
    MouseGesture (component, at, 2).release();
}

/** A press and release at position. */
inline void pressMouse (juce::Component& component, juce::Point<float> position)
{
    click (component, position);
}

/** Presses at from, drags through to in even steps and releases there. */
inline void dragMouse (juce::Component& component, juce::Point<float> from, juce::Point<float> to, int steps = 8,
                       juce::ModifierKeys button = kLeftButton)
{
    MouseGesture gesture (component, from, 1, button);
    for (int i = 1; i <= steps; ++i)
        gesture.dragTo (from + (to - from) * ((float) i / (float) steps));
}
} // namespace quendle::testing
