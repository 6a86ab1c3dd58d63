// A self-extractor spread over a set of disks, unpacked without asking for disks: drive A:
// holds each disk in turn, as a private folder of links to the disk's file (under $TMPDIR, else
// /tmp), labelled as the stub expects, and each question for a disk is answered by putting that
// disk in.
#pragma once
#include <string>
#include <vector>

struct DiskSet {
  DiskSet() = default;
  DiskSet(const DiskSet&) = delete;
  DiskSet& operator=(const DiskSet&) = delete;
  ~DiskSet();                         // removes the private folders
  std::vector<std::string> folders;   // the private folder of each disk, disk 1 first
  std::string scratch;                // holds them all
};

// The program in disk 1's folder NAME.disk1 when `given` is a folder; else `given`.
std::string ProgramOfSet(const std::string& given);

// Prepares the set that `program` (disk 1's program) starts, with drive A: holding disk 1 and
// Process.selfPath naming the program there. The later disks come from `laterFiles` when given (the
// archive files in disk order: with .EXE naming those of disks 2, 3, ..., with .ZIP naming
// those of disks 1, 2, ...), else from the folders NAME.disk2, NAME.disk3, ... beside
// disk 1's. False, with the reason on stderr, when a disk's file is missing.
bool PrepareDiskSet(const std::string& program, const std::vector<std::string>& laterFiles,
                    bool exeNaming, DiskSet* set);

// When a box with `text` asks for a disk of the set, puts that disk in drive A: and sets
// `answer` to go on.
bool InsertAskedDisk(const char* text, const DiskSet& set, int* answer);
