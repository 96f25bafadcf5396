#pragma once

#include "engine/Lanes.h"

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

constexpr double logSliceInvC (int slice) { return 2.0 / (logSliceStart (slice) + logSliceStart (slice + 1)); }

constexpr std::array<double, kLogSlices> makeLogInvCTable()
{
    std::array<double, kLogSlices> table {};
    for (int i = 0; i < kLogSlices; ++i)
        table[(size_t) i] = logSliceInvC (i);
    return table;
}

// log(z) = log(z * invC) - log(invC) holds exactly for the rounded invC.
constexpr std::array<double, kLogSlices> makeLogCTable()
{
    std::array<double, kLogSlices> table {};
    for (int i = 0; i < kLogSlices; ++i)
        table[(size_t) i] = -seriesLog (logSliceInvC (i));
    return table;
}

constexpr std::array<double, 32> makeExp2Table()
{
    std::array<double, 32> table {};
    for (int j = 0; j < 32; ++j)
        table[(size_t) j] = seriesExp (j / 32.0 * kLn2);
    return table;
}

inline constexpr auto kLogInvCTable = makeLogInvCTable();
inline constexpr auto kLogCTable = makeLogCTable();
inline constexpr auto kExp2Table = makeExp2Table(); // 2^(j/32)

} // namespace detail

/** ln of each lane, for positive finite floats, in double. */
template <int N>
QUENDLE_LANES_INLINE void naturalLogOf (const lanes::FloatLanes<N>& x, lanes::DoubleLanes<N>& result) noexcept
{
    using namespace detail;
    lanes::UIntLanes<N> ix;
    lanes::bitCast (x, ix);
    const lanes::UIntLanes<N> offsetBits = ix - kLogOffset;
    const lanes::UIntLanes<N> slice = (offsetBits >> 19) % (std::uint32_t) kLogSlices;
    lanes::IntLanes<N> exponent; // arithmetic shift: x below the offset has a negative exponent
    lanes::bitCast (offsetBits, exponent);
    exponent >>= 23;
    lanes::FloatLanes<N> reduced;
    lanes::bitCast (lanes::UIntLanes<N> (ix - (offsetBits & 0xff800000u)), reduced);
    lanes::DoubleLanes<N> z, exponentAsDouble;
    lanes::convert (reduced, z);
    lanes::convert (exponent, exponentAsDouble);

    lanes::UInt64Lanes<N> sliceIndex;
    lanes::convert (slice, sliceIndex);
    lanes::DoubleLanes<N> invC, logC;
    lanes::lookUp<N> (kLogInvCTable, sliceIndex, invC);
    lanes::lookUp<N> (kLogCTable, sliceIndex, logC);

    const lanes::DoubleLanes<N> r = z * invC - 1.0; // |r| < 0.032
    // ln(1 + r) to the sixth power of r, in Estrin's order to keep the chain short.
    const lanes::DoubleLanes<N> r2 = r * r;
    const lanes::DoubleLanes<N> low = r + r2 * (-0.5 + r * (1.0 / 3.0));
    const lanes::DoubleLanes<N> high = -0.25 + r * 0.2 + r2 * (-1.0 / 6.0);
    result = (logC + exponentAsDouble * kLn2) + (low + (r2 * r2) * high);
}

/** 2^(scaled / 32) of each lane, for scaled within +-32000 (beyond, it is limited to that; floats
    end long before). Callers fold their own scaling into the one multiplication that makes `scaled`. */
template <int N>
QUENDLE_LANES_INLINE void exp2Of32ndsOf (const lanes::DoubleLanes<N>& scaled, lanes::DoubleLanes<N>& result) noexcept
{
    using namespace detail;
    constexpr double shift = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    // std::clamp's comparisons, so a NaN stays a NaN.
    lanes::DoubleLanes<N> limited = scaled < -32000.0 ? -32000.0 : scaled;
    limited = 32000.0 < limited ? 32000.0 : limited;
    const lanes::DoubleLanes<N> shifted = limited + shift;
    const lanes::DoubleLanes<N> whole = shifted - shift;
    const lanes::DoubleLanes<N> f = limited - whole; // in [-0.5, 0.5]
    lanes::UInt64Lanes<N> bits;
    lanes::bitCast (shifted, bits);

    // 2^(whole / 32) from the table and the exponent; 2^(f / 32) from its series to the fourth power.
    lanes::DoubleLanes<N> power;
    lanes::lookUp<N> (kExp2Table, lanes::UInt64Lanes<N> (bits % 32), power);
    lanes::UInt64Lanes<N> powerBits;
    lanes::bitCast (power, powerBits);
    powerBits += (bits >> 5) << 52;
    lanes::bitCast (powerBits, power);

    constexpr double a = kLn2 / 32.0;
    constexpr double c1 = a, c2 = a * a / 2.0, c3 = a * a * a / 6.0, c4 = a * a * a * a / 24.0;
    const lanes::DoubleLanes<N> f2 = f * f;
    const lanes::DoubleLanes<N> poly = (1.0 + f * c1) + f2 * (c2 + f * c3 + f2 * c4);
    result = power * poly;
}

/** ln(x) for a positive finite float. */
inline double naturalLog (float x) noexcept { return lanes::onOneLane<naturalLogOf<1>, double> (x); }

/** 2^(scaled / 32), as exp2Of32ndsOf. */
inline double exp2Of32nds (double scaled) noexcept { return lanes::onOneLane<exp2Of32ndsOf<1>, double> (scaled); }

inline constexpr double k32Log2e = 32.0 * 1.4426950408889634074;

/** e^x. */
inline double exponential (double x) noexcept { return exp2Of32nds (x * k32Log2e); }

/** tanh of every lane, in place, bit for bit as the C library's float tanh (glibc 2.36) on each, NaN
    payloads, infinities, denormals and signed zeros included. That result is tied to its order of
    float operations, so this follows it step by step: tanh(x) = 1 - 2 / (expm1(2|x|) + 2) for
    |x| >= 1 and -expm1(-2|x|) / (expm1(-2|x|) + 2) below, with the sign put back; expm1(a) reduces a
    to r = a - k ln2 (ln2 split in two, the low part kept as a correction c), takes a rational
    approximation of e^r - 1 and scales it back by 2^k. Every range is computed in every lane and
    chosen per lane, so there are no branches. */
template <typename Floats>
QUENDLE_LANES_INLINE void tanhOf (Floats& lanesInOut) noexcept
{
    using Ints = lanes::IntLanes<lanes::laneCount<Floats>>;
    using UInts = lanes::UIntLanes<lanes::laneCount<Floats>>;
    const Floats x = lanesInOut;

    Ints bits;
    lanes::bitCast (x, bits);
    const Ints magnitudeBits = bits & 0x7fffffff;
    Floats magnitude;
    lanes::bitCast (magnitudeBits, magnitude);
    const Ints atLeastOne = magnitudeBits >= 0x3f800000;

    // expm1 of a: a in [2, 44) where |x| >= 1, in (-2, -2^-54] below.
    const Floats a = atLeastOne ? magnitude + magnitude : magnitude * -2.0f;
    Ints aBits;
    lanes::bitCast (a, aBits);
    aBits &= 0x7fffffff;
    const Ints aPositive = a > 0.0f;

    // k: none up to ln2 / 2, -1 up to 1.5 ln2 (only negative a lands there), else the nearest
    // integer to a / ln2, rounded by truncating a +- 0.5. Lanes whose k is not taken (a beyond the
    // int range, or NaN) are clamped first, since their conversion to int would be undefined.
    constexpr float invLn2 = 1.4426950216f;   // 0x3fb8aa3b
    constexpr float ln2High = 0.693138123f;   // 0x3f317180: k * ln2High is exact
    constexpr float ln2Low = 9.05800061e-06f; // 0x3717f7d1
    Floats beforeRounding = a * invLn2 + (aPositive ? 0.5f : -0.5f);
    beforeRounding = beforeRounding > -256.0f ? beforeRounding : -256.0f; // NaN too
    beforeRounding = beforeRounding < 256.0f ? beforeRounding : 256.0f;
    Ints rounded;
    lanes::convert (beforeRounding, rounded);
    const Ints noReduction = aBits <= 0x3eb17218;
    const Ints reducedByOne = aBits <= 0x3f851591;
    const Ints k = noReduction ? 0 : (reducedByOne ? -1 : rounded);

    Floats kf;
    lanes::convert (k, kf);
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
    UInts kBits;
    lanes::bitCast (k, kBits);
    const UInts kExponent = kBits << 23u;
    Floats twoToMinusK;
    lanes::bitCast (UInts ((0x7fu - kBits) << 23), twoToMinusK);
    const auto scaled = [&kExponent] (const Floats& mantissa, Floats& result) noexcept
    {
        UInts sum;
        lanes::bitCast (mantissa, sum);
        lanes::bitCast (UInts (sum + kExponent), result);
    };
    Floats scaledWide, scaledSmallK, scaledLargeK;
    scaled (1.0f - (ek - r), scaledWide);
    scaledWide -= 1.0f;
    scaled ((1.0f - twoToMinusK) - (ek - r), scaledSmallK);
    scaled ((r - (ek + twoToMinusK)) + 1.0f, scaledLargeK);

    const Ints wideK = (k <= -2) | (k > 56);
    Floats expm1 = k < 23 ? scaledSmallK : scaledLargeK;
    expm1 = wideK ? scaledWide : expm1;
    expm1 = k == -1 ? kMinusOne : expm1;
    expm1 = k == 0 ? withoutK : expm1;
    expm1 = aBits < 0x33000000 ? a : expm1;

    // One division serves both forms: 2 / (t + 2) above one, -t / (t + 2) below.
    const Floats quotient = (atLeastOne ? 2.0f : -expm1) / (expm1 + 2.0f);
    Floats z = atLeastOne ? 1.0f - quotient : quotient;
    z = magnitudeBits >= 0x41b00000 ? 1.0f : z; // |x| >= 22
    Ints zBits;
    lanes::bitCast (z, zBits);
    lanes::bitCast (Ints (zBits ^ (bits & (std::int32_t) 0x80000000)), z);

    z = magnitudeBits < 0x24000000 ? x * (1.0f + x) : z; // |x| < 2^-55, zeros too
    lanesInOut = magnitudeBits > 0x7f800000 ? x + x : z; // NaN, quietened
}

} // namespace quendle::fastmath
