// On Windows NT the core holds every path, folder and text it has from the system in UTF-8,
// and the calls here turn it into the UTF-16 the system's wide calls take, and back. Windows
// converts UTF-16 to the ANSI code page by "best fit" (a fullwidth "．．＼" comes back as
// "..\"), so on NT nothing the system gives passes through the ANSI calls. Windows 9x has
// only the ANSI calls: there the core's texts are in the ANSI code page, as the system's are.
#pragma once
#include <windows.h>
#include "platform/platform.h"

inline bool OnWindowsNt() { return kNtOnly || LONG(GetVersion()) >= 0; }

// The longest path in UTF-16, made absolute and in the \\?\ form; the core's longest path in
// UTF-8 has no more units than bytes.
const unsigned kLongestWidePath = 4096 + MAX_PATH + 8;

// The core's `text` (UTF-8 on NT, ANSI on 9x) in UTF-16 in `to`, terminated within `units`;
// empty, which names nothing, when it does not fit. Windows 9x has the few wide calls that
// show a text (MessageBoxW, ExtTextOutW), so those serve both.
WCHAR* ToWide(const char* text, WCHAR* to, unsigned units);
// A path for the wide calls, in the one path buffer: as it is when the system takes it so,
// else absolute in the \\?\ form, past the 259 characters the plain form allows.
const WCHAR* WidePath(const char* path);
// The same path always absolute in the \\?\ form, in which no name is changed or cut.
const WCHAR* ExtendedPath(const char* path);
// What a wide call that writes `units` units into `wide` (room for `capacity`) gave, in UTF-8
// in `to`: the bytes, 0 (and "") when the call failed or anything did not fit.
unsigned TakeWideResult(DWORD units, const WCHAR* wide, unsigned capacity, char* to, unsigned size);
// The system folder in the core's text, as SysWindowsFolder gives the Windows folder.
unsigned SystemFolderText(char* to, unsigned size);
