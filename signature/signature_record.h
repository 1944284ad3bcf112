// Helpers for the caller-owned SVideoSignature record.
#pragma once

#include "Korlan.h"
#include "signature/blob_layout.h"

namespace korlan {

/// Releases the blob the library allocated (array delete) and leaves the record without one:
/// pbData NULL, cbData 0. The other fields keep their values.
void ReleaseSignatureBlob(SVideoSignature* pVideo);

/// A window that the front ends can compute: a start from second 0 on and a length from 0 to
/// kMaxSignatureSeconds. A record may hold any window; the front ends refuse the others before
/// they open anything, so that no graph plays a file without a stop position.
inline bool IsComputableWindow(const SVideoSignature& video) {
    return video.nStart >= 0 && video.nLength >= 0 && video.nLength <= kMaxSignatureSeconds;
}

} // namespace korlan
