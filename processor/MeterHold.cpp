#include "processor/MeterHold.h"

#include <algorithm>
#include <limits>

namespace quendle
{
namespace
{
constexpr float kNothingHeld = std::numeric_limits<float>::lowest();
}

MeterHold::MeterHold() noexcept
{
    reset();
}

void MeterHold::prepare (int windowSamples) noexcept
{
    window = std::max (1, windowSamples);
    reset();
}

void MeterHold::reset() noexcept
{
    current.fill (kNothingHeld);
    previous.fill (kNothingHeld);
    elapsed = 0;
}

MeterHold::Values MeterHold::push (const Values& block, int numSamples) noexcept
{
    Values published;
    for (std::size_t i = 0; i < numValues; ++i)
    {
        current[i] = std::max (current[i], block[i]);
        published[i] = std::max (current[i], previous[i]);
    }

    // A window closes after the block that fills it; what it held stays for the whole next one.
    elapsed += std::max (0, numSamples);
    if (elapsed >= window)
    {
        previous = current;
        current.fill (kNothingHeld);
        elapsed = 0;
    }
    return published;
}
} // namespace quendle
