#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quilm
{
/** A press, drag or release of the secondary (context-menu) button. */
inline bool isSecondaryClick (const juce::MouseEvent& e)
{
    return e.mods.isPopupMenu();
}

/** The kit's controls sit in a host's window, whose keys (a transport's space bar) must keep
    reaching the host: they never take the keyboard, not even when clicked. */
inline void leaveKeyboardToHost (juce::Component& control)
{
    control.setWantsKeyboardFocus (false);
    control.setMouseClickGrabsKeyboardFocus (false);
}

/** A control that the secondary button leaves alone: its presses, drags, releases and double-clicks
    never reach Base, which handles the primary button as it always does. */
template <typename Base>
class IgnoresSecondaryButton : public Base
{
public:
    using Base::Base;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (! isSecondaryClick (e))
            Base::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! isSecondaryClick (e))
            Base::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! isSecondaryClick (e))
            Base::mouseUp (e);
    }

    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (! isSecondaryClick (e))
            Base::mouseDoubleClick (e);
    }
};
} // namespace quilm
