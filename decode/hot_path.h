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

// The host's decoder, which unsfx runs, carries its fast loop twice: for processors with BMI2,
// whose shifts by a register count need neither the count register nor the flags (about 5 %
// faster here), and for the rest; the loader picks one when the program starts. The stub has
// no such loader, and must run on a 386.
#if defined(DECODER_CLONES) && defined(__x86_64__) && !defined(__clang__)
#define PROCESSOR_CLONES __attribute__((target_clones("bmi2", "default")))
#else
#define PROCESSOR_CLONES
#endif
