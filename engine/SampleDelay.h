#pragma once

#include <algorithm>
#include <vector>

namespace quendle
{
/** A one-channel delay by a whole number of samples that works on whole blocks: the same output,
    sample for sample, as the framework's non-interpolating delay line pushed and popped once per
    sample, at the cost of two copies per block instead of two calls per sample. It keeps the last
    samples it was given, so a new delay takes effect at once from the signal's own past. */
class SampleDelay
{
public:
    /** Room for delays of up to maxDelaySamples (allocates); clears the past and sets the delay to 0. */
    explicit SampleDelay (int maxDelaySamples = 0) { prepare (maxDelaySamples); }

    void prepare (int maxDelaySamples)
    {
        history.assign ((size_t) std::max (maxDelaySamples, 0), 0.0f);
        delay = 0;
    }

    void reset() noexcept { std::fill (history.begin(), history.end(), 0.0f); }

    /** Clamped to 0..the maximum delay. */
    void setDelay (int samples) noexcept { delay = std::clamp (samples, 0, getMaximumDelay()); }
    int getDelay() const noexcept { return delay; }
    int getMaximumDelay() const noexcept { return (int) history.size(); }

    /** out[i] = the input delay samples before in[i]; in and out must not overlap. */
    void process (const float* in, float* out, int n) noexcept
    {
        if (n <= 0)
            return;
        const int maxDelay = getMaximumDelay();
        const int fromPast = std::min (delay, n);
        const auto pastStart = history.end() - delay;
        std::copy (pastStart, pastStart + fromPast, out);
        std::copy (in, in + (n - fromPast), out + fromPast);

        if (n >= maxDelay)
        {
            std::copy (in + (n - maxDelay), in + n, history.begin());
        }
        else
        {
            std::copy (history.begin() + n, history.end(), history.begin());
            std::copy (in, in + n, history.end() - n);
        }
    }

private:
    std::vector<float> history; // the last input samples, oldest first
    int delay = 0;
};
} // namespace quendle
