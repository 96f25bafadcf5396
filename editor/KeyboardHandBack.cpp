// The framework's X11 declarations, which its headers hold back unless asked for.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/KeyboardHandBack.h"

namespace quendle::editor
{
namespace
{
constexpr int kMenuCheckMs = 100;

#if JUCE_LINUX || JUCE_BSD
::Display* xDisplay()
{
    return juce::XWindowSystem::getInstance()->getDisplay();
}

::Window windowOf (juce::Component& c)
{
    auto* peer = c.getPeer();
    return peer != nullptr ? (::Window) peer->getNativeHandle() : 0;
}

::Window windowWithKeyboard (::Display* display)
{
    ::Window focused = 0;
    int revertTo = 0;
    juce::X11Symbols::getInstance()->xGetInputFocus (display, &focused, &revertTo);
    return focused;
}

/** Whether window is ancestor or lies inside it. */
bool isWithin (::Display* display, ::Window window, ::Window ancestor)
{
    auto* x = juce::X11Symbols::getInstance();
    while (window != 0)
    {
        if (window == ancestor)
            return true;

        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (x->xQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            x->xFree (children);
        if (parent == root)
            return false;
        window = parent;
    }
    return false;
}

bool isViewable (::Display* display, ::Window window)
{
    XWindowAttributes attributes;
    return juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) != 0
           && attributes.map_state == IsViewable;
}
#endif
} // namespace

KeyboardHandBack::KeyboardHandBack (juce::Component& editorToWatch) : editor (editorToWatch)
{
    editor.addMouseListener (this, true);
}

KeyboardHandBack::~KeyboardHandBack()
{
    stopTimer();
    editor.removeMouseListener (this);
}

void KeyboardHandBack::mouseEnter (const juce::MouseEvent&) { noteHostsKeyboard(); }
void KeyboardHandBack::mouseMove (const juce::MouseEvent&) { noteHostsKeyboard(); }

void KeyboardHandBack::mouseUp (const juce::MouseEvent&)
{
    // A click that opened a menu leaves it the keyboard until it closes.
    if (juce::Component::getCurrentlyModalComponent() != nullptr)
        startTimer (kMenuCheckMs);
    else
        handBack();
}

void KeyboardHandBack::timerCallback()
{
    if (juce::Component::getCurrentlyModalComponent() != nullptr)
        return;
    stopTimer();
    handBack();
}

void KeyboardHandBack::noteHostsKeyboard()
{
#if JUCE_LINUX || JUCE_BSD
    const auto ours = windowOf (editor);
    auto* display = xDisplay();
    if (ours == 0 || display == nullptr)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto focused = windowWithKeyboard (display);
    // PointerRoot (1) and None (0) name no window to return to. The window already noted needs no walk
    // up the tree, one server round trip a level, on every move of the pointer.
    if (focused > PointerRoot && focused != hostWindow && ! isWithin (display, focused, ours))
        hostWindow = focused;
#endif
}

void KeyboardHandBack::handBack()
{
#if JUCE_LINUX || JUCE_BSD
    const auto ours = windowOf (editor);
    auto* display = xDisplay();
    if (hostWindow == 0 || ours == 0 || display == nullptr)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    if (isWithin (display, windowWithKeyboard (display), ours) && isViewable (display, hostWindow))
        juce::X11Symbols::getInstance()->xSetInputFocus (display, hostWindow, RevertToParent, CurrentTime);
#endif
}
} // namespace quendle::editor
