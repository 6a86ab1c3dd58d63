// The folder a Linux front end extracts into, opened once and held: every item the core creates
// or looks for under it is reached from that descriptor, a component at a time, never through a
// symbolic link that is already there, and each name is converted as the front end asks (the
// core's names are in a Windows code page; Linux shows UTF-8). Files are created in place.
// Without a root, paths are taken as they are, as the unit tests and fuzzers use them.
#pragma once
#include <functional>
#include <string>

// A name as the core spells it, to the name created on the host.
typedef std::function<std::string(const std::string& name)> NameConversion;

// From now on, a path that starts with `prefix` (the unzip-to folder as the core has it, either
// separator matching either) names an item under `folder`, an open descriptor of that folder,
// which the root now owns. A null `convert` keeps names as they are.
void HostSetRoot(const char* prefix, int folder, NameConversion convert);
// Closes the root and everything it holds open, and forgets what this run made.
void HostClearRoot();

// The host path that `path` names, with its names converted as the root converts them, or as
// they are when they are UTF-8 already (an entry's under the UTF-8 flag): the path a user should
// read in a message.
std::string HostShownPath(const char* path, bool utf8Names = false);

// Why the last call under the root failed, in words naming the host path, and forgets it;
// empty when nothing failed since, or when the failure was only that an item was missing.
std::string HostTakeRootRefusal();
