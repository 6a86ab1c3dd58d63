// Raw Deflate for the packed blocks. Every byte saved here is a byte off the stub, so the
// strongest encoder available is used and the smaller result kept.
#include <zlib.h>
#include <algorithm>
#include <cstdlib>
#include "pack_resources.h"
#ifdef HAVE_ZOPFLI
#include <zopfli/zopfli.h>
#endif

namespace {

Bytes DeflateWithZlib(const Bytes& data) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw PackError("zlib: deflateInit2 failed");
  Bytes out(deflateBound(&stream, data.size()));
  stream.next_in = const_cast<Bytes::value_type*>(data.data());
  stream.avail_in = data.size();
  stream.next_out = out.data();
  stream.avail_out = out.size();
  int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw PackError("zlib: deflate failed");
  return out;
}

#ifdef HAVE_ZOPFLI
Bytes DeflateWithZopfli(const Bytes& data) {
  ZopfliOptions options;
  ZopfliInitOptions(&options);
  options.numiterations = 200;
  unsigned char* packed = nullptr;
  size_t size = 0;
  ZopfliCompress(&options, ZOPFLI_FORMAT_DEFLATE, data.data(), data.size(), &packed, &size);
  Bytes out(packed, packed + size);
  free(packed);
  return out;
}
#endif

}  // namespace

std::vector<Bytes> DeflateCandidates(const Bytes& data) {
  std::vector<Bytes> candidates{DeflateWithZlib(data)};
#ifdef HAVE_ZOPFLI
  candidates.push_back(DeflateWithZopfli(data));
#endif
  std::sort(candidates.begin(), candidates.end(),
            [](const Bytes& a, const Bytes& b) { return a.size() < b.size(); });
  return candidates;
}

Bytes InflateRaw(const Bytes& packed) {
  z_stream stream{};
  if (inflateInit2(&stream, -15) != Z_OK) throw PackError("zlib: inflateInit2 failed");
  Bytes out(65536);
  stream.next_in = const_cast<Bytes::value_type*>(packed.data());
  stream.avail_in = packed.size();
  stream.next_out = out.data();
  stream.avail_out = out.size();
  int result = inflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  bool whole = result == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  if (!whole) throw PackError("the packed block does not decode back to its input");
  return out;
}
