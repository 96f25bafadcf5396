/*
 * Checks which one-bus-in, one-bus-out layouts isStandardLayoutSupported accepts, and that a
 * layout lacking either bus is refused.
 */
#include "processor/BusLayout.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

struct LayoutCase
{
    const char* name;
    Set in;
    Set out;
    bool supported;
};

TEST (BusLayout, acceptsOnlyMonoAndStereoWithoutDownmix)
{
    // Only mono or stereo on each side passes, and mono may widen to stereo but stereo may not
    // fold to mono; a two-channel discrete set is refused though it has two channels.
    const LayoutCase cases[] = {
        { "mono to mono", Set::mono(), Set::mono(), true },
        { "mono to stereo", Set::mono(), Set::stereo(), true },
        { "stereo to stereo", Set::stereo(), Set::stereo(), true },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "disabled input", Set::disabled(), Set::stereo(), false },
        { "disabled output", Set::stereo(), Set::disabled(), false },
        { "LCR input", Set::createLCR(), Set::stereo(), false },
        { "quad output", Set::stereo(), Set::quadraphonic(), false },
        { "discrete two-channel input", Set::discreteChannels (2), Set::stereo(), false },
    };

    for (const auto& c : cases)
    {
        // A fresh layout per case holds exactly one input and one output bus.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (vantomere::isStandardLayoutSupported (layout), c.supported) << c.name;
    }
}

TEST (BusLayout, missingBusCountsAsDisabled)
{
    // An absent bus must be refused the same way a disabled one is, on either side.
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (Set::stereo());
    EXPECT_FALSE (vantomere::isStandardLayoutSupported (noInput));

    juce::AudioProcessor::BusesLayout noOutput;
    noOutput.inputBuses.add (Set::mono());
    EXPECT_FALSE (vantomere::isStandardLayoutSupported (noOutput));
}
} // namespace
