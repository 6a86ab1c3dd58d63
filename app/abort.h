// Failure reporting and the abort point. A failing operation shows its box and unwinds to the
// one target in force, abandoning every frame in between; those frames therefore hold nothing
// that needs a destructor.
#pragma once
#include <stdint.h>

// Unwind codes: 1 the user cancelled at an overwrite question, 2 everything else.
enum UnwindCodes { kUnwindCancel = 1, kUnwindAbort = 2 };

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

[[noreturn]] void Unwind(int code);

// The reporting operations. Every box bears the caption "Tarnix Self-Extractor" and is owned
// by MainWindow (null before the main dialog exists).
[[noreturn]] void FatalMessage(const char* text);  // error box, then unwind with code 2
[[noreturn]] void HeaderCorrupt();
[[noreturn]] void ReadFailure(int code);           // message 36 with SelfPath, then " <code>"
[[noreturn]] void SilentAbort();
bool AskOkCancel(const char* text, bool warning);
// Any other box: the caption and the owner as above; the answer.
int ShowMessageBox(const char* text, unsigned style);

// Message `message` with its one %s filled in from `text`, in MessageBuffer; returns it.
const char* ComposeMessage(int message, const char* text);
// The composed message as fatal.
[[noreturn]] void FatalFormat(int message, const char* text);
// Message `message` as fatal.
[[noreturn]] void FatalError(int message);

extern const char kSfxCaption[];        // "Tarnix Self-Extractor"
extern const char kHeaderCorruptText[];
