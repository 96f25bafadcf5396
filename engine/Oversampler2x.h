#pragma once

#include "engine/HalfBandOversampling.h"

#include <memory>

namespace quendle
{
/** One channel, one 2x stage of half-band equiripple FIR filters at maximum quality. */
class Oversampler2x
{
public:
    /** Replaces the oversampler by a new one for blocks of up to maxBlock samples (allocates). */
    void prepare (int maxBlock);
    void reset() noexcept;

    /** Upsamples data, calls blockFn (samples, count) on each phase of the oversampled block (the
        even 2x samples, then the odd ones), and downsamples back in place; blockFn must map each
        sample on its own. An outputGain multiplies each result in the last pass instead of one more. */
    template <typename BlockFn>
    void processBlockInPlace (float* data, int numSamples, BlockFn&& blockFn, std::optional<float> outputGain = {}) noexcept
    {
        if (numSamples <= 0 || oversampling == nullptr)
            return;

        oversampling->processPhasesInPlace (data, numSamples, blockFn, outputGain);
    }

    std::unique_ptr<HalfBandOversampling> oversampling;
    int latency = 0; // base-rate samples, rounded
};
} // namespace quendle
