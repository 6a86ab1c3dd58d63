// The abort point: one target in force, to which an unwind returns, abandoning every frame in
// between; those frames therefore hold nothing that needs a destructor.
#pragma once
#include <stdint.h>

#if defined(_WIN32) && defined(__i386__)
// The compiler's own setjmp needs no C runtime. It does not restore the head of the SEH chain,
// so the point keeps it: landing from inside a dialog's handling must not leave the chain
// pointing into abandoned frames.
struct AbortPoint { void* frame[5]; uint32_t sehHead; };
#define SetAbortTarget(point) __builtin_setjmp((point).frame)
#elif defined(_WIN32)
// 64-bit Windows keeps no handler chain in the frames: it finds handlers from the stack
// pointer and the image's unwind tables, so the stack and the registers are all there is.
struct AbortPoint { void* frame[5]; };
#define SetAbortTarget(point) __builtin_setjmp((point).frame)
#else
#include <setjmp.h>
struct AbortPoint { jmp_buf frame; };
#define SetAbortTarget(point) setjmp((point).frame)
#endif

// Usage, in the frame that is to be resumed:
//   ArmAbortPoint(&point);
//   if (SetAbortTarget(point) != 0) { int code = LandAbortPoint(&point); ... }
void ArmAbortPoint(AbortPoint* point);   // makes `point` the target in force
int LandAbortPoint(AbortPoint* point);   // after an unwind: the code it carried
AbortPoint* CurrentAbortPoint();
void RestoreAbortPoint(AbortPoint* point);  // puts an earlier target back in force

// Returns to the target in force, carrying `code` (not 0).
[[noreturn]] void Unwind(int code);
