// Signing a self-extractor in the run that makes it: osslsigncode adds an Authenticode
// signature from a PKCS#12 file (certificate and key), with a time stamp from a server when
// asked. Signing writes the checksum and the certificate table's place into the PE headers,
// so the image is built with SFX_CRC_AFTER_PE_HEADERS; the signature goes after the archive,
// where the self-extractor never reads.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "tools/mksfx/support/binary.h"
#include "tools/mksfx/zip/zip_entry.h"

namespace mksfx {

struct SigningChoices {
  std::string pkcs12;        // --sign-pkcs12 FILE.p12; empty: no signing
  std::string passwordFile;  // --sign-password-file: the PKCS#12 file's password; empty: none
  std::string timestampUrl;  // --timestamp URL: an RFC 3161 time-stamp server; empty: none
  bool Wanted() const { return !pkcs12.empty(); }
};

// Before anything is built: throws Failure when osslsigncode is not installed, naming the
// package, or when a file named for signing cannot be read.
void CheckSigningCanRun(const SigningChoices& choices);

// The signing time the signature records: SOURCE_DATE_EPOCH when set; else, without a
// time-stamp server, the time of the archive's newest entry, so that the same inputs and
// certificate give the same bytes; else none (osslsigncode takes the current time).
std::optional<uint32_t> SigningTime(const ZipArchive& archive, std::optional<uint32_t> sourceDate,
                                    const SigningChoices& choices);

// `image` signed by osslsigncode, through temporary files beside `output`, which are removed
// again. Throws Failure with osslsigncode's own words when it fails.
Bytes SignImage(const Bytes& image, const std::filesystem::path& output,
                const SigningChoices& choices, std::optional<uint32_t> signingTime);

}  // namespace mksfx
