#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quendle::testing
{
/** One press of the left button on a component, then drags and a release, delivered as the
    framework delivers them to a component: the same juce::MouseEvent objects from the desktop's
    main mouse source, with the press position, time, click count and drag flag carried along; the
    release of a second click is followed by the double-click. Works without a display, where no
    native window can route real input. */
class MouseGesture
{
public:
    MouseGesture (juce::Component& target, juce::Point<float> pressAt, int numberOfClicks = 1)
        : component (target), downAt (pressAt), downTime (juce::Time::getCurrentTime()), lastAt (pressAt),
          clicks (numberOfClicks)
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
        component.mouseUp (event (lastAt, juce::ModifierKeys()));
        if (clicks >= 2)
            component.mouseDoubleClick (event (lastAt, juce::ModifierKeys()));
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

    const juce::ModifierKeys buttonDown { juce::ModifierKeys::leftButtonModifier };
    juce::Component& component;
    juce::Point<float> downAt;
    juce::Time downTime;
    juce::Point<float> lastAt;
    int clicks = 1;
    bool dragged = false;
    bool released = false;
};

/** Press and release at one point. */
inline void click (juce::Component& component, juce::Point<float> at)
{
    MouseGesture (component, at).release();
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
inline void dragMouse (juce::Component& component, juce::Point<float> from, juce::Point<float> to, int steps = 8)
{
    MouseGesture gesture (component, from);
    for (int i = 1; i <= steps; ++i)
        gesture.dragTo (from + (to - from) * ((float) i / (float) steps));
}
} // namespace quendle::testing
