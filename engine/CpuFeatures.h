#pragma once

namespace quendle
{
/** Whether the CPU running us has AVX2, for kernels chosen at run time (the build targets any
    x86-64). The CPU model may not be read yet when a host loads the bundle early: read it first. */
inline bool cpuHasAvx2() noexcept
{
    static const bool hasAvx2 = [] { __builtin_cpu_init(); return __builtin_cpu_supports ("avx2") != 0; }();
    return hasAvx2;
}
} // namespace quendle
