#include "engine/FeedForwardPasses.h"

#include "engine/CompressorLoop.h"
#include "engine/KernelWidth.h"

#include <cstdint>
#include <cstring>

namespace quendle::feedforward
{
namespace
{
// One register's worth of lanes: H doubles, or 2H floats, and H floats with the matching integers
// for the work done in double. The same code serves both registers (H = 2 with SSE2, 4 with
// AVX2): the target of the function it is inlined into decides the instructions, never the
// arithmetic. (Spelled out per width by a macro: the compiler drops a vector size that depends on
// a template argument.)
template <int H>
struct Lanes;

#define QUENDLE_DECLARE_LANES(H)                                                  \
    template <>                                                                   \
    struct Lanes<H>                                                               \
    {                                                                             \
        using F = float __attribute__ ((vector_size (8 * (H))));                  \
        using U = std::uint32_t __attribute__ ((vector_size (8 * (H))));          \
        using FH = float __attribute__ ((vector_size (4 * (H))));                 \
        using IH = std::int32_t __attribute__ ((vector_size (4 * (H))));          \
        using UH = std::uint32_t __attribute__ ((vector_size (4 * (H))));         \
        using D = double __attribute__ ((vector_size (8 * (H))));                 \
        using U64 = std::uint64_t __attribute__ ((vector_size (8 * (H))));        \
    };

QUENDLE_DECLARE_LANES (2)
QUENDLE_DECLARE_LANES (4)
#undef QUENDLE_DECLARE_LANES

#define QUENDLE_LANES_INLINE inline __attribute__ ((always_inline))

template <typename V>
QUENDLE_LANES_INLINE void loadInto (V& v, const float* p) noexcept
{
    std::memcpy (&v, p, sizeof v);
}

template <typename V>
QUENDLE_LANES_INLINE void store (float* p, const V& v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}

using Sse = float __attribute__ ((vector_size (16)));

// Wide vectors go in and out of the helpers by reference (and change type by bit casts): by value
// they would have an ABI that depends on the target, though every helper is inlined.

// The correctly rounded square root, as the scalar one, four lanes at a time (SSE is always there;
// eight lanes are split and joined in registers).
template <typename F>
QUENDLE_LANES_INLINE void takeSquareRoot (F& v) noexcept
{
    if constexpr (sizeof (F) == sizeof (Sse))
    {
        v = __builtin_ia32_sqrtps (v);
    }
    else
    {
        static_assert (sizeof (F) == 2 * sizeof (Sse));
        const Sse low = __builtin_ia32_sqrtps (__builtin_shufflevector (v, v, 0, 1, 2, 3));
        const Sse high = __builtin_ia32_sqrtps (__builtin_shufflevector (v, v, 4, 5, 6, 7));
        v = __builtin_shufflevector (low, high, 0, 1, 2, 3, 4, 5, 6, 7);
    }
}

template <int H>
QUENDLE_LANES_INLINE void takeLevel (typename Lanes<H>::F& v, bool rms) noexcept
{
    using L = Lanes<H>;
    if (rms)
    {
        v = v < 0.0f ? typename L::F {} : v;
        takeSquareRoot (v);
    }
    else
    {
        v = __builtin_bit_cast (typename L::F, __builtin_bit_cast (typename L::U, v) & 0x7fffffffu);
    }
}

template <int H>
QUENDLE_LANES_INLINE void levelsOfStatesLanes (const float* stateL, const float* stateR, float* level, int n,
                                               bool rms, bool stereo) noexcept
{
    using F = typename Lanes<H>::F;
    for (int i = 0; i < n; i += 2 * H)
    {
        F l, r;
        loadInto (l, stateL + i);
        takeLevel<H> (l, rms);
        if (stereo)
        {
            loadInto (r, stateR + i);
            takeLevel<H> (r, rms);
            l = l < r ? r : l;
        }
        store (level + i, l);
    }
}

// fastmath::naturalLog, lane by lane.
template <int H>
QUENDLE_LANES_INLINE void naturalLog (const typename Lanes<H>::FH& x, typename Lanes<H>::D& result) noexcept
{
    using namespace fastmath::detail;
    using L = Lanes<H>;
    const auto ix = __builtin_bit_cast (typename L::UH, x);
    const typename L::UH offsetBits = ix - kLogOffset;
    const typename L::UH slice = (offsetBits >> 19) % (std::uint32_t) kLogSlices;
    const auto exponent = __builtin_bit_cast (typename L::IH, offsetBits) >> 23; // arithmetic, as in the scalar code
    const auto z = __builtin_convertvector (__builtin_bit_cast (typename L::FH, ix - (offsetBits & 0xff800000u)), typename L::D);

    typename L::D invC, logC;
    for (int j = 0; j < H; ++j)
    {
        const auto& s = kLogSlicesTable[slice[j]];
        invC[j] = s.invC;
        logC[j] = s.logC;
    }

    const typename L::D r = z * invC - 1.0;
    const typename L::D r2 = r * r;
    const typename L::D low = r + r2 * (-0.5 + r * (1.0 / 3.0));
    const typename L::D high = -0.25 + r * 0.2 + r2 * (-1.0 / 6.0);
    result = (logC + __builtin_convertvector (exponent, typename L::D) * kLn2) + (low + (r2 * r2) * high);
}

template <int H>
QUENDLE_LANES_INLINE void levelsToTargetsLanes (float* data, int n, float slope, float kneeDb) noexcept
{
    using L = Lanes<H>;
    using F = typename L::FH;
    const float halfKnee = kneeDb * 0.5f;
    const float twiceKnee = 2.0f * kneeDb;
    for (int i = 0; i < n; i += H)
    {
        // levelToDbInline
        F level;
        loadInto (level, data + i);
        typename L::D logLevel;
        naturalLog<H> (level + 1e-9f, logLevel);
        const F levelDb = kDbPerNeper * __builtin_convertvector (logLevel, F) + 18.0f + (level - level);

        // computeTargetGr: all three pieces, then the one the comparisons pick (a NaN falls
        // through both comparisons to the quadratic, as in the scalar code).
        const F x = levelDb + halfKnee;
        const F quadratic = slope * x * x / twiceKnee;
        const F linear = slope * levelDb;
        const F target = levelDb <= -halfKnee ? F {} : (levelDb >= halfKnee ? linear : quadratic);
        store (data + i, target);
    }
}

// fastmath::exponential through exp2Of32nds, lane by lane.
template <int H>
QUENDLE_LANES_INLINE void reductionsToGainsLanes (float* data, int n) noexcept
{
    using namespace fastmath::detail;
    using L = Lanes<H>;
    using D = typename L::D;
    constexpr double shift = 6755399441055744.0;
    constexpr double a = kLn2 / 32.0;
    constexpr double c1 = a, c2 = a * a / 2.0, c3 = a * a * a / 6.0, c4 = a * a * a * a / 24.0;

    for (int i = 0; i < n; i += H)
    {
        typename L::FH g;
        loadInto (g, data + i);
        const D scaled = __builtin_convertvector (-kNepersPerDb * g, D) * fastmath::k32Log2e;
        // std::clamp's comparisons, so a NaN stays a NaN.
        D limited = scaled < -32000.0 ? D {} - 32000.0 : scaled;
        limited = 32000.0 < limited ? D {} + 32000.0 : limited;
        const D shifted = limited + shift;
        const D whole = shifted - shift;
        const D f = limited - whole;
        const auto bits = __builtin_bit_cast (typename L::U64, shifted);

        typename L::U64 power;
        for (int j = 0; j < H; ++j)
            power[j] = __builtin_bit_cast (std::uint64_t, kExp2Table[bits[j] % 32]);
        power += (bits >> 5) << 52;

        const D f2 = f * f;
        const D poly = (1.0 + f * c1) + f2 * (c2 + f * c3 + f2 * c4);
        store (data + i, __builtin_convertvector (__builtin_bit_cast (D, power) * poly, typename L::FH));
    }
}

int roundedUp (int n) noexcept { return (n + kLanes - 1) / kLanes * kLanes; }

void levelsOfStatesSse2 (const float* stateL, const float* stateR, float* level, int n, bool rms, bool stereo) noexcept
{
    levelsOfStatesLanes<2> (stateL, stateR, level, n, rms, stereo);
}

void levelsToTargetsSse2 (float* data, int n, float slope, float kneeDb) noexcept
{
    levelsToTargetsLanes<2> (data, n, slope, kneeDb);
}

void reductionsToGainsSse2 (float* data, int n) noexcept { reductionsToGainsLanes<2> (data, n); }

// AVX2 without FMA: a fused multiply-add would round differently from the scalar functions.
__attribute__ ((target ("avx2"))) void levelsOfStatesAvx2 (const float* stateL, const float* stateR, float* level,
                                                          int n, bool rms, bool stereo) noexcept
{
    levelsOfStatesLanes<4> (stateL, stateR, level, n, rms, stereo);
}

__attribute__ ((target ("avx2"))) void levelsToTargetsAvx2 (float* data, int n, float slope, float kneeDb) noexcept
{
    levelsToTargetsLanes<4> (data, n, slope, kneeDb);
}

__attribute__ ((target ("avx2"))) void reductionsToGainsAvx2 (float* data, int n) noexcept
{
    reductionsToGainsLanes<4> (data, n);
}
} // namespace

void levelsOfStates (const float* stateL, const float* stateR, float* level, int n, bool rms, bool stereo) noexcept
{
    constexpr kernels::PerWidth<decltype (levelsOfStatesSse2)> kernel { levelsOfStatesSse2, levelsOfStatesAvx2 };
    kernel.chosen() (stateL, stateR, level, roundedUp (n), rms, stereo);
}

void levelsToTargets (float* data, int n, float slope, float kneeDb) noexcept
{
    constexpr kernels::PerWidth<decltype (levelsToTargetsSse2)> kernel { levelsToTargetsSse2, levelsToTargetsAvx2 };
    kernel.chosen() (data, roundedUp (n), slope, kneeDb);
}

void reductionsToGains (float* data, int n) noexcept
{
    constexpr kernels::PerWidth<decltype (reductionsToGainsSse2)> kernel { reductionsToGainsSse2, reductionsToGainsAvx2 };
    kernel.chosen() (data, roundedUp (n));
}
} // namespace quendle::feedforward
