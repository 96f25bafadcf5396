#pragma once

#include <array>
#include <cstddef>

namespace quendle
{
/** The meter values a processor publishes, each held at the largest it reached since the start of
    the previous hold window. A value reached in one block, however short, so stays published for at
    least a whole window, and a meter that reads more often than that sees every block. */
class MeterHold
{
public:
    static constexpr std::size_t numValues = 6;
    using Values = std::array<float, numValues>;

    MeterHold() noexcept;

    /** Sets the window's length in samples (at least one) and lets go of everything held. */
    void prepare (int windowSamples) noexcept;
    /** Lets go of everything held. */
    void reset() noexcept;
    /** Takes one block's values and its length in samples; returns the values to publish. */
    Values push (const Values& block, int numSamples) noexcept;

private:
    Values current {}, previous {};
    int window = 1;
    int elapsed = 0;
};
} // namespace quendle
