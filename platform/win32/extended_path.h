// The \\?\ form of a path, which Windows NT takes past 259 characters because it passes the path
// on as it is. It is made from the full path GetFullPathNameW gives, which has no relative part,
// no "." or ".." components and only '\' separators, as the system reads a shorter path. A pure
// function, so that the host's tests run it.
#pragma once
#include <stdint.h>

// From a full path, "X:\..." or "\\server\share\..." (GetFullPathNameW gives no other), into `to`
// (terminated within `capacity` units): "\\?\X:\..." or "\\?\UNC\server\share\...", every
// component kept as it is. The units before the terminator, or -1 for a result that does not fit.
int FormExtendedPath(const uint16_t* full, uint16_t* to, unsigned capacity);
