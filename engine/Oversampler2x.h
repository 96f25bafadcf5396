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

    /** Upsamples data, maps every oversampled sample through fn, and downsamples back in place. */
    template <typename Fn>
    void processInPlace (float* data, int numSamples, Fn&& fn) noexcept
    {
        processBlockInPlace (data, numSamples, [&fn] (float* up, size_t n)
        {
            for (size_t i = 0; i < n; ++i)
                up[i] = fn (up[i]);
        });
    }

    /** As processInPlace, with one call of blockFn (samples, count) on each phase of the oversampled
        block (the even 2x samples, then the odd ones), so that the caller's pass over it can
        vectorise; fn and blockFn must map each sample on its own. An outputGain multiplies each
        result in the last pass instead of one more. */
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
