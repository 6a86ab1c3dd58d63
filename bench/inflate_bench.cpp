// Deflate decoding speed: our Inflate (memory mode, as start-up uses it) against zlib's raw
// inflate on the same streams, and CRC-32 against zlib's crc32 in the 2048-byte pieces that
// extraction sums. Each argument, a file or a folder (its files concatenated in name order, at
// most 32 MB), becomes one input; each input is deflated at levels 1, 6 and 9.
// Build and run: see bench/README.md.
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "decode/decode.h"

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

// Processor time of this thread: other work on a shared machine counts less than in wall time.
double Seconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

// Median seconds of kRuns calls; false from a call stops the measurement.
double Median(const std::function<bool()>& run) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; i++) {
    double start = Seconds();
    if (!run()) return -1;
    times.push_back(Seconds() - start);
  }
  std::sort(times.begin(), times.end());
  return times[kRuns / 2];
}

double MegabytesPerSecond(size_t bytes, double seconds) { return bytes / seconds / 1e6; }

void CompareInflate(InflateState* state, const std::string& name, const Bytes& data) {
  Bytes out(data.size());
  for (int level : {1, 6, 9}) {
    Bytes stream = Deflate(data, level);
    double ours = Median([&] {
      return InflateToMemory(state, stream.data(), stream.size(), out.data(), out.size()) ==
             static_cast<long>(data.size());
    });
    if (out != data) ours = -1;
    z_stream z = {};
    inflateInit2(&z, -15);
    double zlib = Median([&] {
      inflateReset(&z);
      z.next_in = stream.data();
      z.avail_in = stream.size();
      z.next_out = out.data();
      z.avail_out = out.size();
      return inflate(&z, Z_FINISH) == Z_STREAM_END;
    });
    inflateEnd(&z);
    if (out != data) zlib = -1;
    if (ours < 0 || zlib < 0) {
      printf("%-28s level %d: decoding FAILED\n", name.c_str(), level);
      continue;
    }
    printf("%-28s level %d  %6.1f MB -> %6.1f MB  ours %7.1f MB/s  zlib %7.1f MB/s  ratio %.2f\n",
           name.c_str(), level, stream.size() / 1e6, data.size() / 1e6,
           MegabytesPerSecond(data.size(), ours), MegabytesPerSecond(data.size(), zlib),
           zlib / ours);
  }
}

void CompareCrc(const Bytes& data) {
  uint32_t sink = 0;
  auto pieces = [&](const std::function<void(const unsigned char*, unsigned)>& sum) {
    return Median([&] {
      for (size_t at = 0; at < data.size(); at += kPiece)
        sum(data.data() + at, static_cast<unsigned>(std::min<size_t>(kPiece, data.size() - at)));
      return true;
    });
  };
  double ours = pieces([&sink](const unsigned char* bytes, unsigned count) {
    sink = CrcUpdate(sink, bytes, count);
  });
  double byteAtATime = pieces([&sink](const unsigned char* bytes, unsigned count) {
    uint32_t crc = sink;
    for (unsigned i = 0; i < count; i++) crc = CrcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    sink = crc;
  });
  double zlib = pieces([&sink](const unsigned char* bytes, unsigned count) {
    sink = crc32(sink, bytes, count);
  });
  printf("CRC-32 over %.1f MB in 2048-byte pieces: ours %.0f MB/s, one table byte at a time "
         "%.0f MB/s, zlib %.0f MB/s (%u)\n", data.size() / 1e6, MegabytesPerSecond(data.size(), ours),
         MegabytesPerSecond(data.size(), byteAtATime), MegabytesPerSecond(data.size(), zlib),
         static_cast<unsigned>(sink & 1));
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: inflate_bench FILE-OR-FOLDER...\n");
    return 2;
  }
  BuildCrcTable();
  InflateState* state = static_cast<InflateState*>(calloc(1, sizeof(InflateState)));
  printf("median of %d runs; ratio = zlib's time / ours (above 1: ours is faster)\n", kRuns);
  Bytes all;
  for (int i = 1; i < argc; i++) {
    Bytes data = ReadInput(argv[i]);
    if (data.empty()) {
      fprintf(stderr, "%s: nothing to read\n", argv[i]);
      return 1;
    }
    std::string name = argv[i];
    if (name.size() > 28) name = "..." + name.substr(name.size() - 25);
    CompareInflate(state, name, data);
    if (all.size() < kInputCap) all.insert(all.end(), data.begin(), data.end());
  }
  CompareCrc(all);
  return 0;
}
