/*
 * Runs the feed-forward detector's block passes. It takes per-sample levels from the detector
 * states (the louder channel in stereo), turns levels into target gain reduction on the soft-knee
 * curve, and turns reductions into linear gains, the last two in place over data. Each pass is one
 * lane template instantiated at several widths under different target attributes. The public
 * functions hold a PerWidth table of those kernels and call the one chosen() returns.
 */
#include "engine/FeedForwardPasses.h"

#include "engine/CompressorLoop.h"
#include "engine/KernelWidth.h"

namespace quendle::feedforward
{
namespace
{
using lanes::FloatLanes;

// The kernels below take N samples at a time: N doubles fill the register where the work is done in
// double. The same code serves every width: the target of the function it is inlined into decides
// the instructions, never the arithmetic.

// The correctly rounded square root, as the scalar one, four lanes at a time (SSE is always there).
template <int N>
QUENDLE_LANES_INLINE void takeSquareRoot (FloatLanes<N>& v) noexcept
{
    // Eight lanes are split into two four-lane halves and rejoined, so only the SSE instruction is
    // needed at any width.
    if constexpr (N == 4)
    {
        v = __builtin_ia32_sqrtps (v);
    }
    else
    {
        static_assert (N == 8);
        const FloatLanes<4> low = __builtin_ia32_sqrtps (__builtin_shufflevector (v, v, 0, 1, 2, 3));
        const FloatLanes<4> high = __builtin_ia32_sqrtps (__builtin_shufflevector (v, v, 4, 5, 6, 7));
        v = __builtin_shufflevector (low, high, 0, 1, 2, 3, 4, 5, 6, 7);
    }
}

template <int N>
QUENDLE_LANES_INLINE void takeLevel (FloatLanes<N>& v, bool rms) noexcept
{
    if (rms)
    {
        // Matches LevelDetector::levelOf, which clamps a negative mean square to zero before the
        // root; a NaN fails the test and stays NaN.
        v = v < 0.0f ? 0.0f : v;
        takeSquareRoot<N> (v);
    }
    else
    {
        // In peak mode, clearing the sign bit gives the magnitude, with -0 becoming +0.
        lanes::UIntLanes<N> bits;
        lanes::bitCast (v, bits);
        lanes::bitCast (lanes::UIntLanes<N> (bits & 0x7fffffffu), v);
    }
}

template <int N>
QUENDLE_LANES_INLINE void levelsOfStatesLanes (const float* stateL, const float* stateR, float* level, int n,
                                               bool rms, bool stereo) noexcept
{
    // count is the number of valid lanes in this step and is below N only at the end, so loads and
    // stores never pass n.
    lanes::forEachVector<FloatLanes<N>> ((size_t) n, [=] (size_t i, auto count) QUENDLE_LANE_STEP
    {
        FloatLanes<N> l, r;
        lanes::loadFirst (l, stateL + i, count);
        takeLevel<N> (l, rms);
        if (stereo)
        {
            lanes::loadFirst (r, stateR + i, count);
            takeLevel<N> (r, rms);
            // Takes the louder channel per sample; on a tie the left is kept.
            l = l < r ? r : l;
        }
        lanes::storeFirst (level + i, l, count);
    });
}

template <int N>
QUENDLE_LANES_INLINE void levelsToTargetsLanes (float* data, int n, float slope, float kneeDb) noexcept
{
    lanes::forEachVector<FloatLanes<N>> ((size_t) n, [=] (size_t i, auto count) QUENDLE_LANE_STEP
    {
        FloatLanes<N> v, levelDb;
        lanes::loadFirst (v, data + i, count);
        // The target overwrites the level in place, so afterwards data holds reductions in dB.
        levelToDbOf<N> (v, levelDb);
        targetGrOf (levelDb, slope, kneeDb, v);
        lanes::storeFirst (data + i, v, count);
    });
}

template <int N>
QUENDLE_LANES_INLINE void reductionsToGainsLanes (float* data, int n) noexcept
{
    lanes::forEachVector<FloatLanes<N>> ((size_t) n, [=] (size_t i, auto count) QUENDLE_LANE_STEP
    {
        FloatLanes<N> v;
        lanes::loadFirst (v, data + i, count);
        grToGainOf<N> (v, v);
        lanes::storeFirst (data + i, v, count);
    });
}

void levelsOfStatesSse2 (const float* stateL, const float* stateR, float* level, int n, bool rms, bool stereo) noexcept
{
    levelsOfStatesLanes<4> (stateL, stateR, level, n, rms, stereo);
}

void levelsToTargetsSse2 (float* data, int n, float slope, float kneeDb) noexcept
{
    // Uses two lanes because this pass works in double and two doubles fill an SSE register; the
    // level pass stays in float and takes four.
    levelsToTargetsLanes<2> (data, n, slope, kneeDb);
}

void reductionsToGainsSse2 (float* data, int n) noexcept { reductionsToGainsLanes<2> (data, n); }

QUENDLE_KERNEL_AVX2 void levelsOfStatesAvx2 (const float* stateL, const float* stateR, float* level,
                                             int n, bool rms, bool stereo) noexcept
{
    levelsOfStatesLanes<8> (stateL, stateR, level, n, rms, stereo);
}

QUENDLE_KERNEL_AVX2 void levelsToTargetsAvx2 (float* data, int n, float slope, float kneeDb) noexcept
{
    levelsToTargetsLanes<4> (data, n, slope, kneeDb);
}

QUENDLE_KERNEL_AVX2 void reductionsToGainsAvx2 (float* data, int n) noexcept
{
    reductionsToGainsLanes<4> (data, n);
}

QUENDLE_KERNEL_AVX512 void levelsToTargetsAvx512 (float* data, int n, float slope, float kneeDb) noexcept
{
    levelsToTargetsLanes<8> (data, n, slope, kneeDb);
}

QUENDLE_KERNEL_AVX512 void reductionsToGainsAvx512 (float* data, int n) noexcept
{
    reductionsToGainsLanes<8> (data, n);
}
} // namespace

void levelsOfStates (const float* stateL, const float* stateR, float* level, int n, bool rms, bool stereo) noexcept
{
    // The levels are cheap beside the rest: the eight-lane kernel serves the widest width too.
    constexpr kernels::PerWidth<decltype (levelsOfStatesSse2)> kernel { levelsOfStatesSse2, levelsOfStatesAvx2,
                                                                        levelsOfStatesAvx2 };
    kernel.chosen() (stateL, stateR, level, n, rms, stereo);
}

void levelsToTargets (float* data, int n, float slope, float kneeDb) noexcept
{
    // The kernels are listed in the order SSE2, AVX2, AVX-512, and chosen() returns the one for
    // the width in use.
    constexpr kernels::PerWidth<decltype (levelsToTargetsSse2)> kernel { levelsToTargetsSse2, levelsToTargetsAvx2,
                                                                         levelsToTargetsAvx512 };
    kernel.chosen() (data, n, slope, kneeDb);
}

void reductionsToGains (float* data, int n) noexcept
{
    constexpr kernels::PerWidth<decltype (reductionsToGainsSse2)> kernel { reductionsToGainsSse2, reductionsToGainsAvx2,
                                                                           reductionsToGainsAvx512 };
    kernel.chosen() (data, n);
}
} // namespace quendle::feedforward
