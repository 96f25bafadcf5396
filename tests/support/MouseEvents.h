#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quendle::testing
{
/** One press of the left button on a component, then drags and a release, delivered as the
    framework delivers them to a component: the same juce::MouseEvent objects from the desktop's
    main mouse source, with the press position, time and drag flag carried along. Works without a
    display, where no native window can route real input. */
class MouseGesture
{
public:
    MouseGesture (juce::Component& target, juce::Point<float> pressAt)
        : component (target), downAt (pressAt), downTime (juce::Time::getCurrentTime()), lastAt (pressAt)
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
    }

private:
    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods) const
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &component, &component,
                                 juce::Time::getCurrentTime(), downAt, downTime, 1, dragged);
    }

    const juce::ModifierKeys buttonDown { juce::ModifierKeys::leftButtonModifier };
    juce::Component& component;
    juce::Point<float> downAt;
    juce::Time downTime;
    juce::Point<float> lastAt;
    bool dragged = false;
    bool released = false;
};

/** Press and release at one point. */
inline void click (juce::Component& component, juce::Point<float> at)
{
    MouseGesture (component, at).release();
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
