// The few functions that decoding and summing spend their time in. The stub is built for
// size, which makes every helper a call that keeps the decoder's registers in memory; these
// are built for speed in every build, with their helpers always inlined into them. What they
// cost in bytes is a few hundred; the rest of the stub stays built for size. Clang, which
// builds only the fuzzers, has no per-function optimisation level.
#pragma once

#if defined(__clang__)
#define HOT_PATH
#else
#define HOT_PATH __attribute__((optimize("O2")))
#endif
#define ALWAYS_INLINE inline __attribute__((always_inline))
