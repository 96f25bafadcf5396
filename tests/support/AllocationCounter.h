#pragma once

#include <cstddef>

namespace quendle::testing
{
/** Counts heap allocations made on the calling thread while it lives. Only usable in a binary that
    links AllocationCounter.cpp, which replaces the global allocation functions. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t count() const;

private:
    std::size_t start;
};
} // namespace quendle::testing
