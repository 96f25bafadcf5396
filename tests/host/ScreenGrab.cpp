/*
 * Copies a rectangle of the X root window into an RGB framework image pixel by pixel, returning a
 * null image when no display opens or the grab fails.
 */
#include "ScreenGrab.h"

// After the framework's headers: Xlib defines macros (KeyPress, None) that clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quendle::testing
{
juce::Image grabScreen (juce::Rectangle<int> area)
{
    // nullptr opens the display named by the DISPLAY environment variable.
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    juce::Image grabbed;
    if (auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                 (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap))
    {
        grabbed = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto p = XGetPixel (image, x, y);
                // Red comes from bits 16 to 23 of the pixel value, green from 8 to 15 and blue
                // from 0 to 7.
                grabbed.setPixelAt (x, y, juce::Colour ((juce::uint8) (p >> 16), (juce::uint8) (p >> 8), (juce::uint8) p));
            }
        XDestroyImage (image);
    }
    XCloseDisplay (display);
    return grabbed;
}
} // namespace quendle::testing
