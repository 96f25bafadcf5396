#include "engine/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace fastmath = quendle::fastmath;

namespace
{
// Every 1009th float of a range (by bit pattern, so every exponent and mantissa slice is visited).
template <typename Fn>
void forFloatsBetween (float low, float high, Fn&& fn)
{
    for (float x = low; x < high;)
    {
        fn (x);
        std::int32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        bits += x < 0.0f ? -1009 : 1009;
        if (x < 0.0f && bits < (std::int32_t) 0x80000000 + 1009)
            bits = 0; // stepped past -0: continue from +0
        std::memcpy (&x, &bits, sizeof x);
    }
}

TEST (FastMath, NaturalLogIsExactToElevenDecimalPlaces)
{
    // From the detector's floor of 1e-9 to far above any signal; the reference is the double log.
    double worst = 0.0;
    forFloatsBetween (1e-9f, 1e6f, [&] (float x)
    {
        const double exact = std::log ((double) x);
        worst = std::max (worst, std::abs (fastmath::naturalLog (x) - exact));
    });
    EXPECT_LT (worst, 1e-11);
}

TEST (FastMath, ExponentialIsExactToElevenSignificantDigits)
{
    // Gains from unity down to below the smallest float, and the shaper's range upwards.
    double worst = 0.0;
    forFloatsBetween (-110.0f, 25.0f, [&] (float x)
    {
        const double exact = std::exp ((double) x);
        worst = std::max (worst, std::abs (fastmath::exponential (x) - exact) / exact);
    });
    EXPECT_LT (worst, 1e-11);
    EXPECT_EQ ((float) fastmath::exponential (-200.0), 0.0f);
}
} // namespace
