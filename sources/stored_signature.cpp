/*
 * Finalises a signature state and moves a copy of its blob into the caller's record, freeing the
 * block it held before.
 */
#include "sources/stored_signature.h"

#include <cstring>

namespace korlan {

void StoreFinalizedSignature(SSignatureState** ppState, SVideoSignature* pVideo) {
    int32_t cbData = 0;
    const int32_t* pBlob = FinalizeSignature(ppState, &cbData);
    auto* pbData = new uint8_t[static_cast<size_t>(cbData)];
    // A zero-size blob stores a zero-length array and copies nothing.
    if (cbData > 0) {
        std::memcpy(pbData, pBlob, static_cast<size_t>(cbData));
    }
    delete[] pVideo->pbData;
    pVideo->pbData = pbData;
    pVideo->cbData = cbData;
}

} // namespace korlan
