#include "tools/mksfx/progress_meter.h"

#include <cstdio>

#include "tools/mksfx/terminal.h"

namespace mksfx {
namespace {

// A build shorter than this shows nothing: the line would only flicker.
const std::chrono::milliseconds kQuietStart(1000);
const int kBarWidth = 24;

std::string Megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", double(bytes) / (1024 * 1024));
  return text;
}

}  // namespace

std::string ProgressLine(size_t filesDone, size_t files, uint64_t bytesDone, uint64_t bytes) {
  // By bytes, which is where the time goes; by files when they are all empty.
  const double done = bytes != 0 ? double(bytesDone) / double(bytes)
                      : files != 0 ? double(filesDone) / double(files)
                                   : 1.0;
  const int filled = int(done * kBarWidth);
  char percent[8];
  std::snprintf(percent, sizeof percent, "%3d%%", int(done * 100));
  return "[" + std::string(size_t(filled), '#') + std::string(size_t(kBarWidth - filled), '.') +
         "] " + percent + "  " + std::to_string(filesDone) + "/" + std::to_string(files) +
         " files  " + Megabytes(bytesDone) + "/" + Megabytes(bytes) + " MB";
}

ProgressMeter::ProgressMeter() : terminal_(ErrorsGoToTerminal()) {}

void ProgressMeter::Begin(size_t files, uint64_t bytes) {
  files_ = files;
  bytes_ = bytes;
  start_ = std::chrono::steady_clock::now();
}

void ProgressMeter::FileDone(uint64_t bytes) {
  bytesDone_ += bytes;
  ++filesDone_;
}

void ProgressMeter::Wait() {
  if (!terminal_ || std::chrono::steady_clock::now() - start_ < kQuietStart) return;
  const std::string line = ProgressLine(filesDone_, files_, bytesDone_, bytes_);
  if (line == shown_) return;
  // The line never gets shorter, so writing over the last one leaves nothing of it behind.
  std::fprintf(stderr, "\r%s", line.c_str());
  std::fflush(stderr);
  shown_ = line;
}

void ProgressMeter::End() {
  if (shown_.empty()) return;
  Wait();
  std::fputc('\n', stderr);
}

}  // namespace mksfx
