// Facts of the self-extractor's image that the stub reads and the builder writes, written once
// for both, as the record's layout is (sfx_config.h).
#pragma once
#include <stdint.h>

enum ImageFormatFacts : uint32_t {
  // The longest name an entry may have, in stored bytes: the builder refuses longer ones, and
  // the stub stops at one.
  kMaxStoredName = 1024,
  // What follows an entry whose general-purpose bit 3 is set, as the builder writes it: the
  // signature, the CRC and the two sizes. The stub skips exactly that.
  kDataDescriptorSize = 4 + 4 + 4 + 4,
  // The DOS header, which ends with the offset of the PE headers (e_lfanew) at byte 60.
  kDosHeaderSize = 64,
  // The PE headers from that offset: the signature, the file header and PE32's optional header
  // with its 16 directories. The stub's CRC may start after them (SFX_CRC_AFTER_PE_HEADERS).
  kPeHeadersAfterLfanew = 4 + 20 + 224,
};
static_assert(kPeHeadersAfterLfanew == 248, "the PE headers the stub and the builder agree on");
