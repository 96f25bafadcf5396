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
