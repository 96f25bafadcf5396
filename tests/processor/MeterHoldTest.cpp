#include "processor/MeterHold.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using quendle::MeterHold;

namespace
{
MeterHold::Values allAt (float v)
{
    MeterHold::Values values;
    values.fill (v);
    return values;
}

/** What one slot published, block by block, when one block among quiet ones carries a spike. */
std::vector<float> publishedAround (MeterHold& hold, int blockSize, int spikeBlock, int blocks, std::size_t slot)
{
    std::vector<float> published;
    for (int k = 0; k < blocks; ++k)
    {
        auto block = allAt (-40.0f);
        if (k == spikeBlock)
            block[slot] = 6.0f;
        published.push_back (hold.push (block, blockSize)[slot]);
    }
    return published;
}
} // namespace

TEST (MeterHold, ASpikeInOneBlockStaysPublishedForAtLeastAWholeWindowThenLetsGo)
{
    struct Case
    {
        int window, blockSize, spikeBlock;
    };
    // Blocks shorter than the window, one that fills it exactly, one longer; spikes at a window's
    // start, in its middle and in its last block.
    const Case cases[] = {
        { 3200, 512, 0 }, { 3200, 512, 3 }, { 3200, 512, 6 }, { 3200, 64, 49 },
        { 3200, 3200, 2 }, { 3200, 4096, 1 }, { 1, 1, 5 },
    };
    for (const auto& c : cases)
        for (std::size_t slot = 0; slot < MeterHold::numValues; ++slot)
        {
            SCOPED_TRACE ("window " + std::to_string (c.window) + ", blocks of " + std::to_string (c.blockSize)
                          + ", spike in block " + std::to_string (c.spikeBlock) + ", slot " + std::to_string (slot));
            MeterHold hold;
            hold.prepare (c.window);
            const int blocks = c.spikeBlock + 4 * c.window / c.blockSize + 4;
            const auto published = publishedAround (hold, c.blockSize, c.spikeBlock, blocks, slot);

            int heldFor = 0; // samples from the spike block's start to the first block that lets go
            int k = c.spikeBlock;
            for (; k < blocks && published[(size_t) k] == 6.0f; ++k)
                heldFor += c.blockSize;
            for (int before = 0; before < c.spikeBlock; ++before)
                EXPECT_EQ (published[(size_t) before], -40.0f) << "block " << before;

            // Published from its own block on, for at least a window past its block's end, and at most
            // two windows counted in whole blocks.
            const int windowInBlocks = (c.window + c.blockSize - 1) / c.blockSize;
            EXPECT_GE (heldFor, c.window + c.blockSize);
            EXPECT_LE (heldFor, 2 * windowInBlocks * c.blockSize);
            for (; k < blocks; ++k)
                EXPECT_EQ (published[(size_t) k], -40.0f) << "block " << k;
        }
}

TEST (MeterHold, EachSlotHoldsItsOwnLargestAndASteadyValuePassesUnchanged)
{
    MeterHold hold;
    hold.prepare (1000);

    MeterHold::Values block { 1.0f, 2.0f, 3.0f, 4.0f, -20.0f, -30.0f };
    EXPECT_EQ (hold.push (block, 100), block);

    // Lower values in the next block leave each slot at its own largest; a higher one wins at once.
    auto lower = allAt (-90.0f);
    lower[2] = 7.0f;
    EXPECT_EQ (hold.push (lower, 100), (MeterHold::Values { 1.0f, 2.0f, 7.0f, 4.0f, -20.0f, -30.0f }));

    // Steady input publishes itself once the two windows have passed.
    const auto steady = allAt (-12.0f);
    for (int k = 0; k < 20; ++k)
        hold.push (steady, 100);
    EXPECT_EQ (hold.push (steady, 100), steady);
}

TEST (MeterHold, PrepareAndResetLetGoOfWhatIsHeldAndEmptyBlocksStillPublish)
{
    MeterHold hold;
    hold.prepare (1000);
    hold.push (allAt (6.0f), 100);

    hold.reset();
    EXPECT_EQ (hold.push (allAt (-50.0f), 100), allAt (-50.0f));

    hold.push (allAt (6.0f), 100);
    hold.prepare (2000);
    EXPECT_EQ (hold.push (allAt (-50.0f), 0), allAt (-50.0f));

    // A block of no samples takes part but does not move the window on.
    EXPECT_EQ (hold.push (allAt (-60.0f), 0), allAt (-50.0f));

    // A window of no samples behaves as one sample long; before any prepare the same.
    MeterHold unprepared;
    EXPECT_EQ (unprepared.push (allAt (-3.0f), 10), allAt (-3.0f));
    hold.prepare (0);
    hold.push (allAt (2.0f), 1);
    hold.push (allAt (-8.0f), 1);
    EXPECT_EQ (hold.push (allAt (-8.0f), 1), allAt (-8.0f));
}
