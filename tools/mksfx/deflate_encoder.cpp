// Each encoder gets the same input and may give up; the smallest stream wins. All of them
// are deterministic, so the same file always compresses to the same bytes.
#include "tools/mksfx/deflate_encoder.h"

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

// The first candidate is always kept, and a tie keeps the earlier one, so libdeflate or zlib,
// which run first, win ties over zopfli.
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
  // No output buffer means the allocation failed.
  if (output == nullptr) throw Failure("out of memory while compressing");
  KeepSmaller(best, Bytes(output, output + outputSize));
  std::free(output);
}
#endif

#ifdef HAVE_LIBDEFLATE
void TryLibdeflate(const Bytes& input, std::optional<Bytes>& best) {
  // 12 is libdeflate's strongest level.
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(12);
  if (compressor == nullptr) throw Failure("out of memory while compressing");
  // Room for one byte less than the input: a stream that does not fit is not worth having.
  Bytes output(input.size() - 1);
  const size_t size = libdeflate_deflate_compress(compressor, input.data(), input.size(),
                                                  output.data(), output.size());
  libdeflate_free_compressor(compressor);
  // A result of 0 means the stream did not fit, so it would not be smaller than the input, and
  // best stays empty.
  if (size == 0) return;
  output.resize(size);
  KeepSmaller(best, std::move(output));
}
#endif

#ifndef HAVE_LIBDEFLATE
void TryZlib(const Bytes& input, std::optional<Bytes>& best) {
  z_stream stream{};
  // A window of -15 makes raw Deflate with no zlib header or checksum; 9 is the largest memLevel.
  if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Failure("cannot start the zlib compressor");
  // deflateBound gives enough room for a single Z_FINISH call to complete the stream.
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
  // Empty input gives nothing, so the file is stored.
  if (input.empty()) return std::nullopt;
  std::optional<Bytes> best;
#if defined(HAVE_LIBDEFLATE)
  TryLibdeflate(input, best);
#else
  TryZlib(input, best);
#endif
#ifdef HAVE_ZOPFLI
  if (effort == Effort::Best) TryZopfli(input, best);
#else
  (void)effort;
#endif
  // zlib and zopfli may not shrink the input: 100 bytes in and 103 out resets best, so the file is
  // stored.
  if (best && best->size() >= input.size()) best.reset();
  return best;
}

// The same build macros choose this text and the encoders in Deflate, so the summary names what
// actually ran.
const char* EncoderName(Effort effort) {
#ifdef HAVE_ZOPFLI
  if (effort == Effort::Best) {
#ifdef HAVE_LIBDEFLATE
    return "zopfli and libdeflate level 12, whichever is smaller";
#else
    return "zopfli and zlib level 9, whichever is smaller";
#endif
  }
#else
  (void)effort;
#endif
#ifdef HAVE_LIBDEFLATE
  return "libdeflate level 12";
#else
  return "zlib level 9";
#endif
}

}  // namespace mksfx
