// How far the compression of a folder has come, as one line on standard error that is
// redrawn in place: a bar, the share of bytes, files and bytes done. Only where someone
// watches (standard error is a terminal) and only for a build that takes a while.
#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace mksfx {

// "[########................]  33%  12/40 files  3.1/9.4 MB"
std::string ProgressLine(size_t filesDone, size_t files, uint64_t bytesDone, uint64_t bytes);

class ProgressMeter {
 public:
  ProgressMeter(size_t files, uint64_t bytes);
  // From any thread, when a file is done.
  void FileDone(uint64_t bytes);
  // From the waiting thread, every so often: draws the line once the build has lasted a
  // second, and again when it changed.
  void Show();
  // Draws the last line and ends it, when the line was shown at all.
  void Finish();

 private:
  const size_t files_;
  const uint64_t bytes_;
  const bool terminal_;
  const std::chrono::steady_clock::time_point start_;
  std::atomic<size_t> filesDone_{0};
  std::atomic<uint64_t> bytesDone_{0};
  std::string shown_;  // the line on the terminal; empty before the first
};

}  // namespace mksfx
