// The folder a Linux front end extracts into, opened once and held: every item the core creates
// or looks for under it is reached from that descriptor, a component at a time, never through a
// symbolic link that is already there, under the name the core gives, which is UTF-8 (the
// core reads the image's names through the host's ANSI page, ansi_page.h). Files are created
// in place. Without a root, paths are taken as they are, as the unit tests and fuzzers use them.
#pragma once
#include <string>

// From now on, a path that starts with `prefix` (the unzip-to folder as the core has it, either
// separator matching either) names an item under `folder`, an open descriptor of that folder,
// which the root now owns.
void HostSetRoot(const char* prefix, int folder);
// Closes the root and everything it holds open, and forgets what this run made.
void HostClearRoot();

// The host path that `path` names: the path a user should read in a message.
std::string HostShownPath(const char* path);

// Why the last call under the root failed, in words naming the host path, and forgets it;
// empty when nothing failed since, or when the failure was only that an item was missing.
std::string HostTakeRootRefusal();
