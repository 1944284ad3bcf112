// The working state of one signature computation, fed frame by frame by the front ends.
#pragma once

#include <cstdint>

#include "signature/blob_layout.h"
#include "signature/frame_reduction.h"

namespace korlan {

struct SSignatureState {
    int32_t* pnBase; // the blob: nSeconds x kCellsPerSecond cells holding every plane
    int32_t* pnNormR;
    int32_t* pnNormG;
    int32_t* pnNormB;
    int32_t* pnMeanR;
    int32_t* pnMeanG;
    int32_t* pnMeanB;
    int32_t* pnCount;
    int32_t nSeconds;
    double dFirstTimeMs;   // -1.0 until the first frame fixes the time origin
    SFrameReducer reducer; // resize record and work buffer of the last frame size
};

/// The state cell: a block of one pointer that the caller makes with new and sets to NULL;
/// every operation takes its address, and ReleaseSignatureState deletes it.
///
/// Makes a state for nSeconds one-second slots and stores it in the cell *ppState.
/// Returns ppState, or nullptr (with the cell left NULL and nothing allocated) when
/// nSeconds is outside 0 ... kMaxSignatureSeconds or memory runs out.
SSignatureState** CreateSignatureState(SSignatureState** ppState, int32_t nSeconds);

/// Adds one top-down B,G,R frame at time dTimeMs. Returns 0 when the frame was refused, 1
/// otherwise (also when it lies outside the window).
int32_t AddFrame(SSignatureState** ppState, const uint8_t* pBgr, int32_t nWidth, int32_t nHeight, int32_t nStride,
                 double dTimeMs);

/// Turns the sums into per-second averages; returns the blob (still owned by the state) and
/// writes its size in bytes to *pcbData.
int32_t* FinalizeSignature(SSignatureState** ppState, int32_t* pcbData);

/// Releases the array, the state (if the cell holds one) and the cell.
void ReleaseSignatureState(SSignatureState** ppState);

} // namespace korlan
