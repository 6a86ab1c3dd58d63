// Traditional ZIP encryption, the PKWARE method of the ZIP application note. It is weak: it
// keeps out casual readers, but anyone with the tools for it can break it.
#pragma once
#include "tools/mksfx/crypto/secret.h"
#include "tools/mksfx/zip/zip_entry.h"

namespace mksfx {

// Encrypts a file entry in place: a 12-byte encryption header goes in front of its data
// (and counts in its compressed size), bit 0 is set and version 2.0 is needed. The entry must
// have its final CRC and data, and no data descriptor (bit 3): the header's check byte is then
// the CRC's high byte, which is what the self-extractor compares.
void EncryptEntry(ZipEntry& entry, const Secret& password);

}  // namespace mksfx
