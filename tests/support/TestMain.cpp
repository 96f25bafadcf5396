#include <gtest/gtest.h>

#include "ScopedHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Components, timers and asynchronous updates need the framework's message machinery, even
// without a display.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const quendle::testing::ScopedHome home; // nothing a test runs may touch the real user's folders
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
