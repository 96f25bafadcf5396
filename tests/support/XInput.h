#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdio>

namespace quendle::testing
{
/** Real input through the X server's test extension (xdotool), as a user's mouse and keyboard give
    it: the window under the pointer, or the one with the keyboard, receives it from the server. The
    caller runs the message loop afterwards so the events are dispatched. */
inline bool xdotool (const juce::StringArray& arguments)
{
    juce::ChildProcess tool;
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    if (! tool.start (command))
        return false;
    const auto output = tool.readAllProcessOutput();
    if (tool.getExitCode() == 0)
        return true;
    std::fprintf (stderr, "xdotool %s failed: %s\n", arguments.joinIntoString (" ").toRawUTF8(), output.toRawUTF8());
    return false;
}

inline bool moveMouseTo (juce::Point<int> screenPosition)
{
    // Not --sync: it waits for the pointer to move, forever when it is there already.
    return xdotool ({ "mousemove", juce::String (screenPosition.x), juce::String (screenPosition.y) });
}

/** Moves there and clicks the button (1 primary, 3 secondary). */
inline bool clickAt (juce::Point<int> screenPosition, int button = 1)
{
    return moveMouseTo (screenPosition) && xdotool ({ "click", juce::String (button) });
}

/** Presses and releases a key by its X name ("space", "Return", "Tab"). */
inline bool pressKey (const juce::String& keyName)
{
    return xdotool ({ "key", keyName });
}
} // namespace quendle::testing
