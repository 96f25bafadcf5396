#pragma once

#include "engine/FloatRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quendle::fastmath
{
/** Logarithm and powers of two for the per-sample paths. The C library's versions are calls
    through the PLT that sit on the feedback models' serial chain and keep a pass over a buffer from
    vectorising; these are inline, branch-free and work in double, within about 1e-11 of the exact
    value before the result is rounded to float. So they round as the library's do except in the
    rare case where the exact value lies within that distance of a rounding boundary. */

namespace detail
{
constexpr double kLn2 = 0.69314718055994530942;

// Series good to the last bit of a double for the small arguments the tables need.
constexpr double seriesExp (double x)
{
    double sum = 1.0, term = 1.0;
    for (int n = 1; n < 30; ++n)
    {
        term *= x / n;
        sum += term;
    }
    return sum;
}

constexpr double seriesLog (double x)
{
    const double s = (x - 1.0) / (x + 1.0);
    double sum = 0.0, power = s;
    for (int n = 1; n < 60; n += 2)
    {
        sum += power / n;
        power *= s * s;
    }
    return 2.0 * sum;
}

// The logarithm reduces x to z in [0.6992, 1.3984) by its exponent, then to z / c for the centre c
// of one of 16 slices of that range, chosen by the top four mantissa bits of z.
constexpr std::uint32_t kLogOffset = 0x3f330000; // 0.69921875
constexpr int kLogSlices = 16;

// The value of the float whose bits are kLogOffset + slice * 2^19.
constexpr double logSliceStart (int slice)
{
    const double m = 0.3984375 + slice / 16.0;
    return m < 1.0 ? 0.5 + 0.5 * m : m;
}

struct LogSlice
{
    double invC, logC;
};

constexpr std::array<LogSlice, kLogSlices> makeLogSlices()
{
    std::array<LogSlice, kLogSlices> slices {};
    for (int i = 0; i < kLogSlices; ++i)
    {
        const double invC = 2.0 / (logSliceStart (i) + logSliceStart (i + 1));
        // log(z) = log(z * invC) - log(invC) holds exactly for the rounded invC.
        slices[(size_t) i] = { invC, -seriesLog (invC) };
    }
    return slices;
}

constexpr std::array<double, 32> makeExp2Table()
{
    std::array<double, 32> table {};
    for (int j = 0; j < 32; ++j)
        table[(size_t) j] = seriesExp (j / 32.0 * kLn2);
    return table;
}

inline constexpr auto kLogSlicesTable = makeLogSlices();
inline constexpr auto kExp2Table = makeExp2Table(); // 2^(j/32)

template <typename To, typename From>
inline To bitsAs (From from) noexcept
{
    static_assert (sizeof (To) == sizeof (From));
    To to;
    std::memcpy (&to, &from, sizeof to);
    return to;
}
} // namespace detail

/** ln(x) for a positive finite float. */
inline double naturalLog (float x) noexcept
{
    using namespace detail;
    const auto ix = bitsAs<std::uint32_t> (x);
    const std::uint32_t offsetBits = ix - kLogOffset;
    const int slice = (int) ((offsetBits >> 19) % kLogSlices);
    const int exponent = (int) (std::int32_t) offsetBits >> 23; // arithmetic: x below the offset is negative
    const double z = (double) bitsAs<float> (ix - (offsetBits & 0xff800000u));

    const auto& s = kLogSlicesTable[(size_t) slice];
    const double r = z * s.invC - 1.0; // |r| < 0.032
    // ln(1 + r) to the sixth power of r, in Estrin's order to keep the chain short.
    const double r2 = r * r;
    const double low = r + r2 * (-0.5 + r * (1.0 / 3.0));
    const double high = -0.25 + r * 0.2 + r2 * (-1.0 / 6.0);
    return (s.logC + exponent * kLn2) + (low + (r2 * r2) * high);
}

/** 2^(scaled / 32) for scaled within +-32000 (beyond, it is limited to that; floats end long before).
    Callers fold their own scaling into the one multiplication that makes `scaled`. */
inline double exp2Of32nds (double scaled) noexcept
{
    using namespace detail;
    constexpr double shift = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    const double limited = std::clamp (scaled, -32000.0, 32000.0);
    const double shifted = limited + shift;
    const double whole = shifted - shift;
    const double f = limited - whole; // in [-0.5, 0.5]
    const auto bits = bitsAs<std::uint64_t> (shifted);

    // 2^(whole / 32) from the table and the exponent; 2^(f / 32) from its series to the fourth power.
    const auto power = bitsAs<std::uint64_t> (kExp2Table[bits % 32]) + ((bits >> 5) << 52);
    constexpr double a = kLn2 / 32.0;
    constexpr double c1 = a, c2 = a * a / 2.0, c3 = a * a * a / 6.0, c4 = a * a * a * a / 24.0;
    const double f2 = f * f;
    const double poly = (1.0 + f * c1) + f2 * (c2 + f * c3 + f2 * c4);
    return bitsAs<double> (power) * poly;
}

inline constexpr double k32Log2e = 32.0 * 1.4426950408889634074;

/** e^x. */
inline double exponential (double x) noexcept { return exp2Of32nds (x * k32Log2e); }


/** Floats side by side in one register: four with SSE2 (every x86-64 has it), eight with AVX2. */
using FloatLanes4 = float __attribute__ ((vector_size (16)));
using FloatLanes8 = float __attribute__ ((vector_size (32)));

/** The lanes of int (or of unsigned) that match a vector of floats; floats compare to these masks. */
template <typename Floats>
using IntLanesOf = decltype (Floats {} < Floats {});

template <std::size_t Bytes>
struct UIntLanes
{
    typedef std::uint32_t type __attribute__ ((vector_size (Bytes)));
};

template <typename Floats>
using UIntLanesOf = typename UIntLanes<sizeof (Floats)>::type;

/** Per lane, a where the mask is set and b elsewhere. */
template <typename Floats>
inline __attribute__ ((always_inline)) Floats selectLanes (IntLanesOf<Floats> mask, Floats a, Floats b) noexcept
{
    return mask ? a : b;
}

/** tanh of every lane, bit for bit as the C library's float tanh (glibc 2.36) on each, NaN payloads,
    infinities, denormals and signed zeros included. That result is tied to its order of float
    operations, so this follows it step by step: tanh(x) = 1 - 2 / (expm1(2|x|) + 2) for |x| >= 1 and
    -expm1(-2|x|) / (expm1(-2|x|) + 2) below, with the sign put back; expm1(a) reduces a to
    r = a - k ln2 (ln2 split in two, the low part kept as a correction c), takes a rational
    approximation of e^r - 1 and scales it back by 2^k. Every range is computed in every lane and
    chosen per lane, so there are no branches; built without fused multiply-add, as the library is. */
template <typename Floats>
inline __attribute__ ((always_inline)) Floats tanhLanes (Floats x) noexcept
{
    using Ints = IntLanesOf<Floats>;
    const auto splat = [] (float value) { return Floats {} + value; };

    const Ints bits = (Ints) x;
    const Ints magnitudeBits = bits & 0x7fffffff;
    const Floats magnitude = (Floats) magnitudeBits;
    const Ints atLeastOne = magnitudeBits >= 0x3f800000;

    // expm1 of a: a in [2, 44) where |x| >= 1, in (-2, -2^-54] below.
    const Floats a = selectLanes<Floats> (atLeastOne, magnitude + magnitude, magnitude * -2.0f);
    const Ints aBits = (Ints) a & 0x7fffffff;
    const Ints aPositive = a > 0.0f;

    // k: none up to ln2 / 2, -1 up to 1.5 ln2 (only negative a lands there), else the nearest
    // integer to a / ln2, rounded by truncating a +- 0.5.
    constexpr float invLn2 = 1.4426950216f;   // 0x3fb8aa3b
    constexpr float ln2High = 0.693138123f;   // 0x3f317180: k * ln2High is exact
    constexpr float ln2Low = 9.05800061e-06f; // 0x3717f7d1
    const Floats half = selectLanes<Floats> (aPositive, splat (0.5f), splat (-0.5f));
    const Ints rounded = __builtin_convertvector (a * invLn2 + half, Ints);
    const Ints noReduction = aBits <= 0x3eb17218;
    const Ints reducedByOne = aBits <= 0x3f851591;
    const Ints k = noReduction ? Ints {} : (reducedByOne ? Ints {} - 1 : rounded);

    const Floats kf = __builtin_convertvector (k, Floats);
    const Floats high = a - kf * ln2High;
    const Floats low = kf * ln2Low;
    const Floats r = high - low;
    const Floats c = (high - r) - low;

    // e^r - 1 = r + r^2 / 2 + r^3 R(r^2) / ..., R the rational part in r^2 / 2.
    const Floats halfR = r * 0.5f;
    const Floats hxs = r * halfR;
    const Floats r1 = 1.0f + hxs * (-3.3333335072e-02f
                                    + hxs * (1.5873016091e-03f
                                             + hxs * (-7.9365076090e-05f + hxs * (4.0082177293e-06f + hxs * -2.0109921195e-07f))));
    const Floats t = 3.0f - r1 * halfR;
    const Floats e = hxs * ((r1 - t) / (6.0f - r * t));

    const Floats withoutK = r - (r * e - hxs);
    const Floats ek = (r * (e - c) - c) - hxs;
    const Floats kMinusOne = 0.5f * (r - ek) - 0.5f;

    // Scaling by 2^k adds k to the exponent; 1 - 2^-k or 2^-k is folded in before, where it keeps bits.
    // In unsigned lanes: k is out of range, and the sums wrap, in lanes whose result is not taken.
    using UInts = UIntLanesOf<Floats>;
    const UInts kExponent = (UInts) k << 23u;
    const Floats twoToMinusK = (Floats) ((0x7fu - (UInts) k) << 23);
    const Floats scaledWide = (Floats) ((UInts) (1.0f - (ek - r)) + kExponent) - 1.0f;
    const Floats scaledSmallK = (Floats) ((UInts) ((1.0f - twoToMinusK) - (ek - r)) + kExponent);
    const Floats scaledLargeK = (Floats) ((UInts) ((r - (ek + twoToMinusK)) + 1.0f) + kExponent);

    const Ints wideK = (k <= -2) | (k > 56);
    Floats expm1 = selectLanes<Floats> (k < 23, scaledSmallK, scaledLargeK);
    expm1 = selectLanes<Floats> (wideK, scaledWide, expm1);
    expm1 = selectLanes<Floats> (k == -1, kMinusOne, expm1);
    expm1 = selectLanes<Floats> (k == 0, withoutK, expm1);
    expm1 = selectLanes<Floats> (aBits < 0x33000000, a, expm1);

    // One division serves both forms: 2 / (t + 2) above one, -t / (t + 2) below.
    const Floats quotient = selectLanes<Floats> (atLeastOne, splat (2.0f), -expm1) / (expm1 + 2.0f);
    Floats z = selectLanes<Floats> (atLeastOne, 1.0f - quotient, quotient);
    z = selectLanes<Floats> (magnitudeBits >= 0x41b00000, splat (1.0f), z); // |x| >= 22
    z = (Floats) ((Ints) z ^ (bits & (Ints {} + (std::int32_t) 0x80000000)));

    z = selectLanes<Floats> (magnitudeBits < 0x24000000, x * (1.0f + x), z); // |x| < 2^-55, zeros too
    return selectLanes<Floats> (magnitudeBits > 0x7f800000, x + x, z);       // NaN, quietened
}

} // namespace quendle::fastmath
