#pragma once

#include "support/SampleAssertions.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace quendle::testing
{
/** Every 997th float bit pattern, which visits every exponent of both signs, then the given edges. */
inline std::vector<float> every997thFloatAnd (std::initializer_list<std::uint32_t> edges)
{
    std::vector<float> inputs;
    for (std::uint64_t bits = 0; bits <= 0xffffffffu; bits += 997)
        inputs.push_back (floatOf ((std::uint32_t) bits));
    for (auto bits : edges)
        inputs.push_back (floatOf (bits));
    return inputs;
}
} // namespace quendle::testing
