// The exports that manage a signature record without decoding video.
#include "Korlan.h"
#include "signature/export_guard.h"
#include "signature/signature_file.h"
#include "signature/signature_record.h"

namespace korlan {

// Safe to repeat: the first call leaves pbData NULL, and array delete of NULL does nothing.
void ReleaseSignatureBlob(SVideoSignature* pVideo) {
    delete[] pVideo->pbData;
    pVideo->pbData = nullptr;
    pVideo->cbData = 0;
}

} // namespace korlan

extern "C" {

// Returns 0 when the record was reset and 1 when pVideo is NULL, the reverse of the 1-on-success
// results of SignVideoSave and SignVideoLoad.
KORLAN_API int32_t KORLAN_CALL SignVideoInit(SVideoSignature* pVideo, int32_t nStart, int32_t nLength) {
    return korlan::GuardExport(0, [&] {
        if (!pVideo) return 1;
        // Meant for a record whose contents are not valid yet: nothing is released.
        pVideo->pbData = nullptr;
        pVideo->cbData = 0;
        pVideo->nWidth = 0;
        pVideo->nHeight = 0;
        pVideo->nDuration = 0;
        // The window is stored unchecked; the front ends refuse one outside IsComputableWindow
        // later.
        pVideo->nStart = nStart;
        pVideo->nLength = nLength;
        return 0;
    });
}

// Same 0/1 convention as SignVideoInit; the blob is array-deleted, so pbData must be NULL or a
// blob the library made.
KORLAN_API int32_t KORLAN_CALL SignVideoFree(SVideoSignature* pVideo) {
    return korlan::GuardExport(0, [&] {
        if (!pVideo) return 1;
        korlan::ReleaseSignatureBlob(pVideo);
        return 0;
    });
}

KORLAN_API int32_t KORLAN_CALL SignVideoSave(const SVideoSignature* pVideo, const KorlanChar16* pwszFileName) {
    return korlan::GuardExport(0, [&] { return pVideo ? korlan::SaveSignatureFile(*pVideo, pwszFileName) : 0; });
}

// LoadSignatureFile releases the old blob itself before it reads.
KORLAN_API int32_t KORLAN_CALL SignVideoLoad(SVideoSignature* pVideo, const KorlanChar16* pwszFileName) {
    return korlan::GuardExport(0, [&] { return pVideo ? korlan::LoadSignatureFile(*pVideo, pwszFileName) : 0; });
}

} // extern "C"
