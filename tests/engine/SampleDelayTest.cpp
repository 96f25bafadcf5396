/*
 * Checks SampleDelay against the framework's non-interpolating DelayLine, block by block, as its
 * delay changes, and checks that delays outside its range are clamped. Both delays start with the
 * same maximum. Each block is fed to both, and their outputs must match sample for sample. The
 * whole run of blocks is played twice, with both delays reset in between.
 */
#include "engine/SampleDelay.h"

#include "support/SampleAssertions.h"
#include "support/TestSignals.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

using quendle::SampleDelay;
using quendle::testing::makeNoise;
using quendle::testing::samplesIdentical;

namespace
{
using FrameworkDelay = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None>;

// One block: how many samples to process and the delay set before them.
struct Step
{
    int length;
    int delay;
};

TEST (SampleDelay, MatchesTheFrameworksDelayLineThroughDelayChangesAndBlockLengths)
{
    constexpr int maxDelay = 53;
    FrameworkDelay reference (maxDelay);
    reference.prepare ({ 48000.0, 512, 1 });
    SampleDelay ours (maxDelay);

    // Blocks shorter and longer than the delay and than the history, with the delay switched
    // between 0, the latency and the maximum in between, and a reset in the middle.
    const Step steps[] = { { 100, 0 }, { 7, 49 }, { 1, 49 }, { 300, 49 }, { 20, 0 }, { 60, 53 },
                           { 53, 53 }, { 0, 12 }, { 5, 12 }, { 512, 49 }, { 49, 0 }, { 3, 53 } };
    // The steps add up to 1110 samples, so the two passes read 2220 of the 4000.
    auto input = makeNoise (4000, 1.0f, 9);
    int position = 0;
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const auto& step : steps)
        {
            reference.setDelay ((float) step.delay);
            ours.setDelay (step.delay);
            std::vector<float> expected ((size_t) step.length), actual ((size_t) step.length);
            for (int i = 0; i < step.length; ++i)
            {
                // Pushing before popping means a delay of 0 returns the sample just pushed.
                reference.pushSample (0, input[(size_t) (position + i)]);
                expected[(size_t) i] = reference.popSample (0);
            }
            ours.process (input.data() + position, actual.data(), step.length);
            position += step.length;
            ASSERT_TRUE (samplesIdentical (expected, actual)) << "pass " << pass << ", block of " << step.length
                                                              << " at delay " << step.delay;
        }
        // The second pass starts from cleared histories but reads fresh input further along.
        reference.reset();
        ours.reset();
    }
}

TEST (SampleDelay, DelayIsClampedToTheRoomItWasPreparedFor)
{
    SampleDelay delay (10);
    // Values above the maximum clamp to it, and negative values clamp to 0.
    delay.setDelay (11);
    EXPECT_EQ (delay.getDelay(), 10);
    delay.setDelay (-1);
    EXPECT_EQ (delay.getDelay(), 0);
    delay.prepare (53);
    EXPECT_EQ (delay.getMaximumDelay(), 53);
    EXPECT_EQ (delay.getDelay(), 0);
}
} // namespace
