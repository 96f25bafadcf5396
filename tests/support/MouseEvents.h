#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quendle::testing
{
/** A left-button event of the desktop's main mouse source at position (component coordinates),
    as the framework would hand it to the component; no window is needed. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, int numberOfClicks = 1,
                                      bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now,
                             numberOfClicks, dragged);
}

/** A press and release at position: mouseDown, then mouseUp. */
inline void pressMouse (juce::Component& component, juce::Point<float> position)
{
    const auto event = mouseEventAt (component, position);
    component.mouseDown (event);
    component.mouseUp (event.withNewPosition (position));
}
} // namespace quendle::testing

namespace quendle::testing
{
/** Presses at from, drags through to and releases there: one mouse gesture as the framework delivers it. */
inline void dragMouse (juce::Component& component, juce::Point<float> from, juce::Point<float> to, int steps = 8)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto pressed = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto downTime = juce::Time::getCurrentTime();
    const auto event = [&] (juce::Point<float> at, bool dragged)
    {
        return juce::MouseEvent (source, at, pressed, juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                                 &component, &component, juce::Time::getCurrentTime(), from, downTime, 1, dragged);
    };

    component.mouseDown (event (from, false));
    for (int i = 1; i <= steps; ++i)
        component.mouseDrag (event (from + (to - from) * ((float) i / (float) steps), true));
    component.mouseUp (event (to, true));
}
} // namespace quendle::testing
