// A self-extractor spread over a set of disks, as the stub reads it: disk 1 holds the
// self-extractor, whose archive goes on in one file per later disk, and every disk bears the
// label "PKBACK# 00N". With .EXE naming each disk holds NAME.EXE (disk 1's is the program);
// with .ZIP naming disk 1 holds NAME.EXE without the archive and NAME.ZIP with its start,
// later disks NAME.ZIP. The central directory names each local header's disk and offset
// within that disk's file, as other ZIP tools read a spanned archive.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/mksfx/image/sfx_builder.h"
#include "tools/mksfx/span/span_layout.h"

namespace mksfx {

struct DiskFile {
  std::string name;
  Bytes bytes;
};

struct Disk {
  std::string label;
  std::vector<DiskFile> files;
};

// "PKBACK# 001": the label that names disk `number` to the stub.
std::string DiskLabel(unsigned number);

// The name the stub opens on each disk: `program` with everything from its last '.' replaced
// by ".EXE" or ".ZIP", as the stub does with its own path, in upper case.
std::string DiskFileName(const std::string& program, bool exe);

// The folder of disk `number` beside `output`: NAME.diskN, NAME being the output's name
// without its extension.
std::filesystem::path DiskFolder(const std::filesystem::path& output, unsigned number);

// Cuts an image built with SFX_SPANNED (and SFX_SPANNED_EXE for .EXE naming) into disks.
// `program` is the self-extractor's file name. Throws Failure when the disks are too small.
std::vector<Disk> SplitIntoDisks(const BuiltImage& built, const SpanChoices& choices,
                                 const std::string& program);

// Writes each disk as a folder beside `output`, with the label in `.windows-label` (where Wine
// reads a drive's label), removes the folders of a larger earlier set, and prints the set.
void WriteDiskFolders(const std::vector<Disk>& disks, const SpanChoices& choices,
                      const std::filesystem::path& output);

}  // namespace mksfx
