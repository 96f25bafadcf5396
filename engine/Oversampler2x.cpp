/*
 * Builds the oversampler for a block of at least one sample and rounds its latency to base-rate
 * samples; reset acts only once it has been built.
 */
#include "engine/Oversampler2x.h"

namespace quendle
{
void Oversampler2x::prepare (int maxBlock)
{
    oversampling = std::make_unique<HalfBandOversampling>();
    oversampling->initProcessing (static_cast<size_t> (std::max (1, maxBlock)));
    latency = juce::roundToInt (oversampling->getLatencyInSamples());
}

void Oversampler2x::reset() noexcept
{
    if (oversampling != nullptr)
        oversampling->reset();
}
} // namespace quendle
