#pragma once

// The engine's output is fixed to the bit: it compares NaN with itself, keeps infinities apart from
// finite values and relies on the order of every rounding. Fast-math breaks all of that silently.
#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__) \
    || defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__)
#error "The engine must be built without fast-math (-ffast-math, -ffinite-math-only, -fassociative-math, -freciprocal-math)"
#endif
