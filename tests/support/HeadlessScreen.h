#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quendle::testing
{
/** Gives the desktop one 1920 x 1080 screen when it knows none, as on a machine without a display:
    popup menus place themselves on a screen and cannot open without one. */
inline void ensureScreen()
{
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    if (! displays.displays.isEmpty())
        return;
    juce::Displays::Display screen;
    screen.isMain = true;
    screen.totalArea = screen.userArea = { 0, 0, 1920, 1080 };
    screen.scale = 1.0;
    screen.dpi = 96.0;
    displays.displays.add (screen);
}
} // namespace quendle::testing
