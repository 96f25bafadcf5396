#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quendle::editor
{
/** Keeps the host's window hearing its keys (a DAW's space bar) after a click in the editor. Under X11
    the framework gives the plug-in's window the keyboard on every click in it, whatever the
    components want. This notes which window has the keyboard while the pointer moves over the editor
    and hands the keyboard back to it once a click is over, or once an open menu, which needs the
    keyboard, has closed. Elsewhere it does nothing. */
class KeyboardHandBack : private juce::MouseListener, private juce::Timer
{
public:
    explicit KeyboardHandBack (juce::Component& editorToWatch);
    ~KeyboardHandBack() override;

private:
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void timerCallback() override;

    void noteHostsKeyboard();
    void handBack();

    juce::Component& editor;
    /** The X window that had the keyboard before the plug-in's took it; 0 while unknown. */
    unsigned long hostWindow = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardHandBack)
};
} // namespace quendle::editor
