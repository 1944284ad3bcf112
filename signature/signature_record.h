// Helpers for the caller-owned SVideoSignature record.
#pragma once

#include "Korlan.h"

namespace korlan {

/// Releases the blob the library allocated (array delete) and leaves the record without one:
/// pbData NULL, cbData 0. The other fields keep their values.
void ReleaseSignatureBlob(SVideoSignature* pVideo);

} // namespace korlan
