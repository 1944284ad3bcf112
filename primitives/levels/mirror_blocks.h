// The mirror's block routines of every level. Declarations only, with no C++ library
// header, so that the level units can include it.
#pragma once

#include <stdint.h>

namespace korlan {

/// Exchanges the first nRowBytes bytes of row r with those of row nHeight - 1 - r for every
/// r < nHeight / 2. Needs nHeight >= 2 and nRowBytes >= 1.
typedef void (*SwapRowPairsFn)(uint8_t* pImage, int32_t nStep, int32_t nRowBytes, int32_t nHeight);

/// bHalfTurn 0: reverses the pixel order of every row. bHalfTurn 1: exchanges pixel c of row r
/// with pixel width - 1 - c of row height - 1 - r for r < height / 2, then reverses the middle
/// row of an odd height. Needs a width and a height of at least 2.
typedef void (*ReverseRowPixelsFn)(uint8_t* pImage, int32_t nStep, int32_t nWidth, int32_t nHeight,
                                   int32_t bHalfTurn);

#define KORLAN_DECLARE_MIRROR_REVERSAL(ns)                                                          \
    namespace ns {                                                                                 \
    void ReverseRowPixels3(uint8_t* pImage, int32_t nStep, int32_t nWidth, int32_t nHeight,        \
                           int32_t bHalfTurn);                                                     \
    void ReverseRowPixels1(uint8_t* pImage, int32_t nStep, int32_t nWidth, int32_t nHeight,        \
                           int32_t bHalfTurn);                                                     \
    }
#define KORLAN_DECLARE_MIRROR_ROW_SWAP(ns)                                                          \
    namespace ns {                                                                                 \
    void SwapRowPairs(uint8_t* pImage, int32_t nStep, int32_t nRowBytes, int32_t nHeight);          \
    }

KORLAN_DECLARE_MIRROR_ROW_SWAP(level0)
KORLAN_DECLARE_MIRROR_ROW_SWAP(level1)
KORLAN_DECLARE_MIRROR_ROW_SWAP(level2)
KORLAN_DECLARE_MIRROR_ROW_SWAP(level3)
KORLAN_DECLARE_MIRROR_ROW_SWAP(level4) // level 5 swaps rows with level 4's routine
KORLAN_DECLARE_MIRROR_REVERSAL(level0)
KORLAN_DECLARE_MIRROR_REVERSAL(level1)
KORLAN_DECLARE_MIRROR_REVERSAL(level2)
KORLAN_DECLARE_MIRROR_REVERSAL(level3)
KORLAN_DECLARE_MIRROR_REVERSAL(level4)
KORLAN_DECLARE_MIRROR_REVERSAL(level5)

#undef KORLAN_DECLARE_MIRROR_ROW_SWAP
#undef KORLAN_DECLARE_MIRROR_REVERSAL

} // namespace korlan
