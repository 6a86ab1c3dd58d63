// The abort point: a failure anywhere below a guarded run abandons every frame in between and
// returns to it. Those frames therefore hold nothing that needs a destructor.
#pragma once

// Runs `body(data)` with a target of its own in force, then puts back the target that was.
// Returns 0 when the body returned, or the code an unwind carried out of it.
int RunGuarded(void (*body)(void* data), void* data);

// Returns to the innermost guarded run, carrying `code` (not 0).
[[noreturn]] void Unwind(int code);
