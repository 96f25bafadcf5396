/*
 * Checks that audio processing makes no heap allocations, counted by ScopedAllocationCounter on
 * the calling thread. The first test shows the counter itself sees a direct allocation. The engine
 * is then driven through changing parameters, buffers longer than prepared, a mono buffer and an
 * overflowing block. The processor is driven through parameter changes, a refused state restore
 * and HQ switches. Parameter changes and message dispatch stay outside the counted scopes, as a
 * host makes them off the audio thread.
 */
#include "processor/ParameterIds.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using quendle::testing::ScopedAllocationCounter;
using quendle::testing::setParam;
namespace ids = quendle::ids;

// Uniform noise between -amplitude and +amplitude.
void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float amplitude)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

TEST (CountingAllocator, seesAllocationsOnThisThread)
{
    // A direct call of the allocation function, which the compiler may not elide as it may a new-expression.
    ScopedAllocationCounter counter;
    // The volatile pointer keeps the allocation and its release from being optimised out.
    void* volatile block = ::operator new (16);
    ::operator delete (block);
    // A count of 1 after new and delete shows that releasing memory does not add to the count.
    EXPECT_EQ (counter.count(), 1u);
}

TEST (RealTime, engineProcessAllocatesNothingAfterPrepare)
{
    quendle::ParallelCompEngine engine;
    engine.prepare (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 1000); // longer than prepared: chunked
    juce::AudioBuffer<float> mono (1, 100);
    juce::Random random (7);

    ScopedAllocationCounter counter;
    for (int block = 0; block < 40; ++block)
    {
        fillNoise (buffer, random, block == 20 ? 1.0e38f : 0.5f); // one block overflows and recovers
        // HQ is on when block % 7 is 0, 1 or 2, so it switches on and off several times across the
        // 40 blocks.
        engine.setHq (block % 7 < 3);
        // block % 5 - 1 runs from -1 to 3, so every fifth block passes index -1, outside the four
        // branches, to the level and mute setters.
        engine.setBranchLevelDb (block % 5 - 1, -3.0f * (float) block);
        engine.setBranchDrive (block % 4, 0.25f * (float) block);
        engine.setBranchSolo (block % 4, block % 9 == 0);
        engine.setBranchMute (block % 5 - 1, block % 6 == 0);
        engine.setScHpfHz (20.0f + 5.0f * (float) block);
        if (block % 10 == 0)
            engine.snapParameters();
        engine.process (buffer, buffer.getNumSamples());
        fillNoise (mono, random, 0.5f);
        engine.process (mono, mono.getNumSamples());
    }
    // reset is inside the counted scope too, so it must not allocate either.
    engine.reset();
    EXPECT_EQ (counter.count(), 0u);
}

// The processor is prepared for 512 samples, the same length as the buffer, so each processBlock
// call is one full prepared block.
struct ProcessorRealTime : ::testing::Test
{
    QuendleAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, 512 };
    juce::MidiBuffer midi;
    juce::Random random { 11 };

    void SetUp() override
    {
        processor.prepareToPlay (48000.0, 512);
        // Parameter changes are made off the audio thread in a host; keep them out of the count.
        drainMessages();
    }

    void drainMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    // The noise is written before the counter starts, so only processBlock is counted.
    std::size_t allocationsOfOneBlock()
    {
        fillNoise (buffer, random, 0.5f);
        ScopedAllocationCounter counter;
        processor.processBlock (buffer, midi);
        return counter.count();
    }
};

TEST_F (ProcessorRealTime, blocksAllocateNothingWhateverTheParametersDo)
{
    // Ten parameters; block % 10 visits each one three times over 30 blocks, with normalised
    // values alternating between 0.9 and 0.1.
    const char* changing[] = { ids::inTrim, ids::level[0], ids::drive[2], ids::fetAll, ids::muTc,
                               ids::chnlFast, ids::solo[1], ids::muteDry, ids::scHpf, ids::in };
    for (int block = 0; block < 30; ++block)
    {
        auto* param = processor.apvts.getParameter (changing[block % 10]);
        param->setValueNotifyingHost (block % 2 == 0 ? 0.9f : 0.1f);
        // Draining messages after each change lets any work the change posts run before the
        // counted block.
        drainMessages();
        EXPECT_EQ (allocationsOfOneBlock(), 0u) << "block " << block;
    }

    const char junk[] = "junk";
    // The refused restore runs outside the count; the block after it must pick up the parameters
    // again without allocating.
    processor.setStateInformation (junk, (int) sizeof (junk));
    EXPECT_EQ (allocationsOfOneBlock(), 0u) << "snapping after a restore";
}

TEST_F (ProcessorRealTime, hqChangeAllocatesOnlyWhatPostingTheLatencyReportDoes)
{
    // An updater that does nothing, used only to measure what triggerAsyncUpdate itself allocates.
    struct PlainUpdater : juce::AsyncUpdater
    {
        void handleAsyncUpdate() override {}
    } plain;

    for (float hq : { 1.0f, 0.0f })
    {
        setParam (processor, ids::hq, hq);
        drainMessages();

        fillNoise (buffer, random, 0.5f);
        std::size_t blockAllocations = 0;
        {
            ScopedAllocationCounter counter;
            processor.processBlock (buffer, midi);
            blockAllocations = counter.count();
        }
        drainMessages();

        std::size_t postAllocations = 0;
        {
            ScopedAllocationCounter counter;
            plain.triggerAsyncUpdate();
            postAllocations = counter.count();
        }
        drainMessages();

        // The block that meets a new HQ value may allocate, but only as much as posting one async
        // update does.
        EXPECT_EQ (blockAllocations, postAllocations) << "HQ " << hq;
        EXPECT_EQ (processor.getLatencySamples(), hq > 0.5f ? 49 : 0);
        // After the latency has been reported, the next block is back to zero allocations.
        EXPECT_EQ (allocationsOfOneBlock(), 0u) << "the block after the change, HQ " << hq;
    }
}
} // namespace
