// The signature file: height, width and duration as little-endian int32, then the blob byte
// for byte. No magic number, version or length field: the blob is the rest of the file.
#pragma once

#include <cstdint>

#include "Korlan.h"

namespace korlan {

constexpr int32_t kSignatureFileHeaderBytes = 12;

/// Creates or truncates the file and writes the record's header and blob. Returns 1 when all
/// of it reached the file; 0 when there is no blob, the file cannot be created or a write
/// fails (what was written stays).
int32_t SaveSignatureFile(const SVideoSignature& video, const KorlanChar16* pwszFileName);

/// Releases the record's blob, then reads the file into it. Returns 1 when a blob of at least
/// one byte was loaded, else 0 with no blob held. nStart and nLength are never touched.
int32_t LoadSignatureFile(SVideoSignature& video, const KorlanChar16* pwszFileName);

} // namespace korlan
