// How far the compression of a folder has come, as one line on standard error that is
// redrawn in place: a bar, the share of bytes, files and bytes done. Only where someone
// watches (standard error is a terminal) and only for a build that takes a while.
#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/mksfx/compress/folder_reader.h"

namespace mksfx {

// "[########................]  33%  12/40 files  3.1/9.4 MB"
std::string ProgressLine(size_t filesDone, size_t files, uint64_t bytesDone, uint64_t bytes);

class ProgressMeter final : public CompressionProgress {
 public:
  ProgressMeter();
  // Sets the totals and starts the clock.
  void Begin(size_t files, uint64_t bytes) override;
  // From any thread, when a file is done.
  void FileDone(uint64_t bytes) override;
  // From the waiting thread, every so often: draws the line once the build has lasted a
  // second, and again when it changed.
  void Wait() override;
  // Draws the last line and ends it, when the line was shown at all.
  void End() override;

 private:
  const bool terminal_;
  size_t files_ = 0;
  uint64_t bytes_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::atomic<size_t> filesDone_{0};
  std::atomic<uint64_t> bytesDone_{0};
  std::string shown_;  // the line on the terminal; empty before the first
};

}  // namespace mksfx
