#pragma once

#include "engine/FloatRules.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

/** Values side by side in one register, and the few operations on them that are not plain operators.
    With these types +, -, *, /, comparisons (giving masks of int lanes) and `mask ? a : b` (a select,
    either side may be a scalar, which stands in every lane) work lane by lane; a scalar in an
    arithmetic expression stands in every lane too.

    Wide lanes never pass to or from a helper by value: in by const reference, out by reference.
    Every helper is inlined into a kernel compiled for its width, but by value the call's ABI would
    still depend on the width the rest of the file is built for. */
#define QUENDLE_LANES_INLINE inline __attribute__ ((always_inline))
/** The same for a lambda's body, as the step of forEachVector. */
#define QUENDLE_LANE_STEP noexcept __attribute__ ((always_inline))

namespace quendle::lanes
{
template <typename T, int N>
struct LanesOf
{
    static_assert (N > 0 && (N & (N - 1)) == 0);
    typedef T type __attribute__ ((vector_size (sizeof (T) * N)));
};

/** N floats side by side; N = 1 is the scalar form of lane code, compiled as plain float code. */
template <int N> using FloatLanes = typename LanesOf<float, N>::type;
template <int N> using IntLanes = typename LanesOf<std::int32_t, N>::type;
template <int N> using UIntLanes = typename LanesOf<std::uint32_t, N>::type;
template <int N> using DoubleLanes = typename LanesOf<double, N>::type;
template <int N> using UInt64Lanes = typename LanesOf<std::uint64_t, N>::type;

template <typename V>
inline constexpr int laneCount = (int) (sizeof (V) / sizeof (float));

/** v from the floats at p. */
template <typename V>
QUENDLE_LANES_INLINE void load (V& v, const float* p) noexcept
{
    std::memcpy (&v, p, sizeof v);
}

/** The floats at p from v. */
template <typename V>
QUENDLE_LANES_INLINE void store (float* p, const V& v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}

/** The first n floats at p, the other lanes zero. */
template <typename V>
QUENDLE_LANES_INLINE void loadFirst (V& v, const float* p, size_t n) noexcept
{
    v = V {};
    std::memcpy (&v, p, n * sizeof (float));
}

/** The first n lanes of v to p; nothing beyond. */
template <typename V>
QUENDLE_LANES_INLINE void storeFirst (float* p, const V& v, size_t n) noexcept
{
    std::memcpy (p, &v, n * sizeof (float));
}

/** The one way the engine's passes cover n floats: step (offset, count) a vector at a time, count
    being the width (a compile-time constant) except in one last, shorter step. A step loads and
    stores with loadFirst and storeFirst of count floats, so a pass reads and writes exactly its n
    samples and its buffers need no room beyond them. */
template <typename V, typename Step>
QUENDLE_LANES_INLINE void forEachVector (size_t n, Step&& step) noexcept
{
    constexpr auto width = (size_t) laneCount<V>;
    size_t i = 0;
    for (; i + width <= n; i += width)
        step (i, std::integral_constant<size_t, width> {});
    if (i < n)
        step (i, n - i);
}

/** The bits of `from` as lanes of another type of the same size. */
template <typename To, typename From>
QUENDLE_LANES_INLINE void bitCast (const From& from, To& to) noexcept
{
    static_assert (sizeof (To) == sizeof (From));
    to = __builtin_bit_cast (To, from);
}

/** Each lane converted to the other type's lanes (rounding as a scalar cast would; to int, by
    truncation, which is undefined outside the int range: clamp first where that can happen). */
template <typename To, typename From>
QUENDLE_LANES_INLINE void convert (const From& from, To& to) noexcept
{
    to = __builtin_convertvector (from, To);
}
/** table[index] in each lane, index below the table's size. Eight lanes, the width that has a
    two-register permute, take the table from registers instead of a load per lane. */
template <int N, size_t size>
QUENDLE_LANES_INLINE void lookUp (const std::array<double, size>& table, const UInt64Lanes<N>& index,
                                  DoubleLanes<N>& out) noexcept
{
    if constexpr (N == 8 && (size == 16 || size == 32))
    {
        DoubleLanes<8> part[size / 8];
        std::memcpy (part, table.data(), sizeof part);
        out = __builtin_shuffle (part[0], part[1], index);
        if constexpr (size == 32)
        {
            const DoubleLanes<8> upper = __builtin_shuffle (part[2], part[3], index);
            out = (index & 16) != 0 ? upper : out;
        }
    }
    else
    {
        for (int j = 0; j < N; ++j)
            out[j] = table[index[j]];
    }
}

/** The scalar form of a lane function laneFn (in, out): x alone in one-lane vectors, which compile
    to plain scalar code. */
template <auto laneFn, typename Out, typename In>
QUENDLE_LANES_INLINE Out onOneLane (In x) noexcept
{
    typename LanesOf<Out, 1>::type out;
    laneFn (typename LanesOf<In, 1>::type { x }, out);
    return out[0];
}
} // namespace quendle::lanes
