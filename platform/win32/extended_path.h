// The \\?\ form of a path, which Windows NT takes past 259 characters because it passes the path
// on without parsing it: no relative part, no "." components, no '/' separators. A pure function,
// so that the host's tests run it.
#pragma once
#include <stdint.h>

// From an absolute path, "X:\..." or "\\server\share\..." with either separator, into `to`
// (terminated within `capacity` units): "\\?\X:\..." or "\\?\UNC\server\share\...", its
// separators '\' and its empty components dropped. The units before the terminator, or -1 for a
// relative path, a UNC path without a share, a "." or ".." component (the system would take it
// as a name there) or a result that does not fit.
int FormExtendedPath(const uint16_t* full, uint16_t* to, unsigned capacity);
