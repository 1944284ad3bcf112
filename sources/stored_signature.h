// Handing a computed signature over to the caller's record.
#pragma once

#include "Korlan.h"
#include "signature/signature_state.h"

namespace korlan {

/// Finalises the state in ppState and gives pVideo a copy of the blob in a block of its own
/// (array new), releasing the blob the record held before. The copy is made before the old
/// blob goes, so when memory runs out (std::bad_alloc) the record is left as it was.
void StoreFinalizedSignature(SSignatureState** ppState, SVideoSignature* pVideo);

} // namespace korlan
