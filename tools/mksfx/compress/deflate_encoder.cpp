// Each encoder gets the same input and may give up; the smallest stream wins. All of them
// are deterministic, so the same file always compresses to the same bytes, whichever thread
// compresses it.
#include "tools/mksfx/compress/deflate_encoder.h"

#include <zlib.h>

#include <cstdlib>

#ifdef HAVE_ZOPFLI
#include <zopfli/zopfli.h>
#endif
#ifdef HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace mksfx {
namespace {

void KeepSmaller(std::optional<Bytes>& best, Bytes candidate) {
  if (!best || candidate.size() < best->size()) best = std::move(candidate);
}

#ifdef HAVE_ZOPFLI
void TryZopfli(const Bytes& input, std::optional<Bytes>& best) {
  ZopfliOptions options;
  ZopfliInitOptions(&options);
  unsigned char* output = nullptr;
  size_t outputSize = 0;
  ZopfliCompress(&options, ZOPFLI_FORMAT_DEFLATE, input.data(), input.size(), &output, &outputSize);
  if (output == nullptr) throw Failure("out of memory while compressing");
  KeepSmaller(best, Bytes(output, output + outputSize));
  std::free(output);
}
#endif

#ifdef HAVE_LIBDEFLATE
// Level 8 costs less processor time than `zip -9` on text and on mixed files, for about the
// same size (smaller on text); levels 10 to 12 search much harder for 3 to 4 % less.
int LibdeflateLevel(Effort effort) {
  return effort == Effort::Fast ? 6 : effort == Effort::Default ? 8 : 12;
}

// One compressor per thread, kept for its next file: at level 12 it holds several megabytes of
// match-finder tables, whose allocation would otherwise cost more than a small file's
// compression. libdeflate carries nothing from one call to the next, so reuse changes no byte.
class CompressorCache {
 public:
  ~CompressorCache() { Release(); }
  libdeflate_compressor* For(int level) {
    if (compressor_ == nullptr || level_ != level) {
      Release();
      compressor_ = libdeflate_alloc_compressor(level);
      level_ = level;
      if (compressor_ == nullptr) throw Failure("out of memory while compressing");
    }
    return compressor_;
  }

 private:
  void Release() {
    if (compressor_ != nullptr) libdeflate_free_compressor(compressor_);
    compressor_ = nullptr;
  }
  libdeflate_compressor* compressor_ = nullptr;
  int level_ = 0;
};

void TryLibdeflate(const Bytes& input, Effort effort, std::optional<Bytes>& best) {
  thread_local CompressorCache cache;
  libdeflate_compressor* compressor = cache.For(LibdeflateLevel(effort));
  // Room for one byte less than the input: a stream that does not fit is not worth having.
  Bytes output(input.size() - 1);
  const size_t size = libdeflate_deflate_compress(compressor, input.data(), input.size(),
                                                  output.data(), output.size());
  if (size == 0) return;
  output.resize(size);
  KeepSmaller(best, std::move(output));
}
#else
int ZlibLevel(Effort effort) { return effort == Effort::Fast ? 6 : 9; }

void TryZlib(const Bytes& input, Effort effort, std::optional<Bytes>& best) {
  z_stream stream{};
  if (deflateInit2(&stream, ZlibLevel(effort), Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Failure("cannot start the zlib compressor");
  Bytes output(deflateBound(&stream, uLong(input.size())));
  stream.next_in = const_cast<unsigned char*>(input.data());
  stream.avail_in = uInt(input.size());
  stream.next_out = output.data();
  stream.avail_out = uInt(output.size());
  const int result = deflate(&stream, Z_FINISH);
  output.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw Failure("the zlib compressor failed");
  KeepSmaller(best, std::move(output));
}
#endif

}  // namespace

std::optional<Bytes> Deflate(const Bytes& input, Effort effort) {
  if (input.empty()) return std::nullopt;
  std::optional<Bytes> best;
#if defined(HAVE_LIBDEFLATE)
  TryLibdeflate(input, effort, best);
#else
  TryZlib(input, effort, best);
#endif
#ifdef HAVE_ZOPFLI
  if (effort == Effort::Best) TryZopfli(input, best);
#endif
  if (best && best->size() >= input.size()) best.reset();
  return best;
}

const char* EncoderName(Effort effort) {
#ifdef HAVE_ZOPFLI
  if (effort == Effort::Best) {
#ifdef HAVE_LIBDEFLATE
    return "zopfli and libdeflate level 12, whichever is smaller";
#else
    return "zopfli and zlib level 9, whichever is smaller";
#endif
  }
#endif
#ifdef HAVE_LIBDEFLATE
  if (effort == Effort::Fast) return "libdeflate level 6";
  return effort == Effort::Default ? "libdeflate level 8" : "libdeflate level 12";
#else
  return effort == Effort::Fast ? "zlib level 6" : "zlib level 9";
#endif
}

}  // namespace mksfx
