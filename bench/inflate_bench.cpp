// Deflate decoding speed: our Inflate (memory mode, as start-up uses it) against zlib's and
// libdeflate's raw decoders on the same streams, and CRC-32 against theirs in the 2048-byte
// pieces that extraction sums. Each argument, a file or a folder (its files concatenated in
// name order, at most 32 MB), becomes one input; each input is deflated at levels 1, 6 and 9.
// The contenders take turns, one run each at a time, so a change in the machine's load falls on
// all alike. The same source builds twice: with the host's options (unsfx's decoder) and with
// the stub's (BENCH_BUILD names which). Build and run: see bench/README.md.
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <zlib.h>
#ifdef _WIN32
#include <windows.h>
#endif
// The Windows twin (for the 32-bit stub's options, run under Wine) has zlib only.
#if __has_include(<libdeflate.h>)
#include <libdeflate.h>
#define HAVE_LIBDEFLATE 1
#else
#define HAVE_LIBDEFLATE 0
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "decode/decode.h"

#ifndef BENCH_BUILD
#define BENCH_BUILD "unnamed build"
#endif

using Bytes = std::vector<unsigned char>;

const size_t kInputCap = 32u << 20;
const int kRuns = 7;
const unsigned kPiece = 2048;   // the extraction's output pieces, which the CRC sums

void Collect(const std::string& path, std::vector<std::string>* files) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return;
  if (S_ISREG(status.st_mode)) {
    files->push_back(path);
    return;
  }
  if (!S_ISDIR(status.st_mode)) return;
  DIR* folder = opendir(path.c_str());
  if (folder == nullptr) return;
  std::vector<std::string> names;
  while (dirent* entry = readdir(folder))
    if (entry->d_name[0] != '.') names.push_back(entry->d_name);
  closedir(folder);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) Collect(path + "/" + name, files);
}

Bytes ReadInput(const std::string& path) {
  std::vector<std::string> files;
  Collect(path, &files);
  Bytes data;
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    data.insert(data.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (data.size() >= kInputCap) break;
  }
  if (data.size() > kInputCap) data.resize(kInputCap);
  return data;
}

Bytes Deflate(const Bytes& data, int level) {
  z_stream z = {};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, data.size()));
  z.next_in = const_cast<unsigned char*>(data.data());
  z.avail_in = data.size();
  z.next_out = out.data();
  z.avail_out = out.size();
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

#ifdef _WIN32
// Under Wine a thread's processor time comes in clock ticks of 10 ms, too coarse for a run of a
// few tens of milliseconds: the Windows twin takes the wall clock, and each contender's fastest
// turn, the one the machine's other work disturbed least.
const char* const kClock = "fastest wall time";
const bool kTakeFastest = true;
double Seconds() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart) / frequency.QuadPart;
}
#else
// Processor time of this thread: other work on a shared machine counts less than in wall time.
const char* const kClock = "median processor time";
const bool kTakeFastest = false;
double Seconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}
#endif

// Seconds of each contender over kRuns turns, the median or the fastest; -1 for one that
// returned false.
std::vector<double> Medians(const std::vector<std::function<bool()>>& contenders) {
  std::vector<std::vector<double>> times(contenders.size());
  for (int i = 0; i < kRuns; i++) {
    for (size_t c = 0; c < contenders.size(); c++) {
      double start = Seconds();
      bool ok = contenders[c]();
      times[c].push_back(ok ? Seconds() - start : -1);
    }
  }
  std::vector<double> medians;
  for (std::vector<double>& runs : times) {
    std::sort(runs.begin(), runs.end());
    medians.push_back(runs.front() < 0 ? -1 : kTakeFastest ? runs.front() : runs[kRuns / 2]);
  }
  return medians;
}

double MegabytesPerSecond(size_t bytes, double seconds) { return bytes / seconds / 1e6; }

// The decoders and sums measured, ours first.
const char* const kContenders[] = {"ours", "zlib", HAVE_LIBDEFLATE ? "libdeflate" : nullptr};
const size_t kContenderCount = HAVE_LIBDEFLATE ? 3 : 2;

// One line of figures: MB/s of each contender, then each other's time / ours.
void PrintFigures(size_t bytes, const std::vector<double>& times) {
  for (size_t c = 0; c < kContenderCount; c++)
    printf("  %s %7.1f", kContenders[c], MegabytesPerSecond(bytes, times[c]));
  printf(" MB/s ");
  for (size_t c = 1; c < kContenderCount; c++)
    printf(" vs %s %.2f", kContenders[c], times[c] / times[0]);
  printf("\n");
}

void CompareInflate(InflateState* state, const std::string& name, const Bytes& data) {
  Bytes out(data.size());
  z_stream z = {};
  inflateInit2(&z, -15);
#if HAVE_LIBDEFLATE
  libdeflate_decompressor* fast = libdeflate_alloc_decompressor();
#endif
  for (int level : {1, 6, 9}) {
    Bytes stream = Deflate(data, level);
    std::vector<std::function<bool()>> decoders = {
        [&] {
          return InflateToMemory(state, stream.data(), stream.size(), out.data(), out.size()) ==
                 static_cast<long>(data.size());
        },
        [&] {
          inflateReset(&z);
          z.next_in = stream.data();
          z.avail_in = stream.size();
          z.next_out = out.data();
          z.avail_out = out.size();
          return inflate(&z, Z_FINISH) == Z_STREAM_END;
        },
#if HAVE_LIBDEFLATE
        [&] {
          return libdeflate_deflate_decompress(fast, stream.data(), stream.size(), out.data(),
                                               out.size(), nullptr) == LIBDEFLATE_SUCCESS;
        },
#endif
    };
    std::vector<double> times = Medians(decoders);
    // Each must also give the input back, decoding into a cleared buffer (not timed).
    bool failed = false;
    for (size_t c = 0; c < decoders.size(); c++) {
      out.assign(out.size(), 0);
      if (times[c] < 0 || !decoders[c]() || out != data) {
        printf("%-24s level %d: %s's decoding FAILED\n", name.c_str(), level, kContenders[c]);
        failed = true;
      }
    }
    if (failed) continue;
    printf("%-24s level %d  %6.1f -> %6.1f MB", name.c_str(), level, stream.size() / 1e6,
           data.size() / 1e6);
    PrintFigures(data.size(), times);
  }
#if HAVE_LIBDEFLATE
  libdeflate_free_decompressor(fast);
#endif
  inflateEnd(&z);
}

void CompareCrc(const Bytes& data) {
  std::vector<uint32_t> sums(kContenderCount);
  auto pieces = [&](const std::function<uint32_t(uint32_t, const unsigned char*, unsigned)>& sum,
                    uint32_t* result) {
    return [&, sum, result] {
      uint32_t crc = 0;
      for (size_t at = 0; at < data.size(); at += kPiece)
        crc = sum(crc, data.data() + at,
                  static_cast<unsigned>(std::min<size_t>(kPiece, data.size() - at)));
      *result = crc;
      return true;
    };
  };
  // zlib's and libdeflate's sums take and give the finished value, ours the running register.
  std::vector<double> times = Medians({
      pieces([](uint32_t crc, const unsigned char* bytes, unsigned count) {
        return ~CrcUpdate(~crc, bytes, count);
      }, &sums[0]),
      pieces([](uint32_t crc, const unsigned char* bytes, unsigned count) {
        return static_cast<uint32_t>(crc32(crc, bytes, count));
      }, &sums[1]),
#if HAVE_LIBDEFLATE
      pieces([](uint32_t crc, const unsigned char* bytes, unsigned count) {
        return libdeflate_crc32(crc, bytes, count);
      }, &sums[2]),
#endif
  });
  printf("CRC-32 over %.1f MB in 2048-byte pieces:", data.size() / 1e6);
  PrintFigures(data.size(), times);
  for (uint32_t sum : sums)
    if (sum != sums[0]) printf("the CRC-32 sums DIFFER\n");
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: inflate_bench FILE-OR-FOLDER...\n");
    return 2;
  }
  BuildCrcTable();
  InflateState* state = static_cast<InflateState*>(calloc(1, sizeof(InflateState)));
  printf("%s; %s of %d turns each, MB/s of output; vs = their time / ours (above 1: "
         "ours is faster)\n", BENCH_BUILD, kClock, kRuns);
  Bytes all;
  for (int i = 1; i < argc; i++) {
    Bytes data = ReadInput(argv[i]);
    if (data.empty()) {
      fprintf(stderr, "%s: nothing to read\n", argv[i]);
      return 1;
    }
    std::string name = argv[i];
    if (name.size() > 24) name = "..." + name.substr(name.size() - 21);
    CompareInflate(state, name, data);
    if (all.size() < kInputCap) all.insert(all.end(), data.begin(), data.end());
  }
  CompareCrc(all);
  return 0;
}
