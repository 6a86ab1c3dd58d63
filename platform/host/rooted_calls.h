// The host platform's file and folder calls for paths under the root (target_root.h). Each
// takes the path's components after the root, as the core spells them; none is the empty
// name. The host's own files call these; the front end sets the root.
#pragma once
#include <string>
#include <vector>

typedef std::vector<std::string> PathParts;

// True, with `parts` set, when a root is set and `path` is the root or an item under it.
bool UnderRoot(const char* path, PathParts* parts);

// An item of that name is there, not followed if it is a link; a file this run made for
// another entry's name is not this name's.
bool RootedExists(const PathParts& parts);
bool RootedIsFolder(const PathParts& parts);
bool RootedCreateFolder(const PathParts& parts);
// A new file, open for writing; an item already there (not a folder) is replaced, never
// written through. A descriptor, or -1.
int RootedCreateFile(const PathParts& parts);
