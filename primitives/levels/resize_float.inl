// The arithmetic of the floating-point resize shared by every level: the blend, its rounding,
// the reflect rule's strip value and the pieces of the row kernels. Included inside
// korlan::levelN by each level unit, after <immintrin.h>; KORLAN_LEVEL >= 4 selects the fused
// blend. Only scalar (_ss) intrinsics form unfused blends here: the compiler may fuse a plain
// a + d * w, or packed intrinsics, at the levels that have FMA, but never the scalar intrinsics.

#if KORLAN_LEVEL >= 4
#define KORLAN_FLOAT_FUSED 1
#else
#define KORLAN_FLOAT_FUSED 0
#endif

namespace {

// The difference, the product and the sum each rounded to single precision in turn.
inline float BlendUnfused(float a, float b, float w) {
    const __m128 vA = _mm_set_ss(a);
    const __m128 vDiff = _mm_sub_ss(_mm_set_ss(b), vA);
    return _mm_cvtss_f32(_mm_add_ss(vA, _mm_mul_ss(vDiff, _mm_set_ss(w))));
}

#if KORLAN_FLOAT_FUSED
inline float FusedMultiplyAdd(float x, float y, float z) {
    return _mm_cvtss_f32(_mm_fmadd_ss(_mm_set_ss(x), _mm_set_ss(y), _mm_set_ss(z)));
}
#endif

inline float SubtractFloat(float a, float b) { return _mm_cvtss_f32(_mm_sub_ss(_mm_set_ss(a), _mm_set_ss(b))); }
inline float MultiplyFloat(float a, float b) { return _mm_cvtss_f32(_mm_mul_ss(_mm_set_ss(a), _mm_set_ss(b))); }
inline float AddFloat(float a, float b) { return _mm_cvtss_f32(_mm_add_ss(_mm_set_ss(a), _mm_set_ss(b))); }

// Scalar pieces of the row kernels. The horizontal one blends with the level's BlendFloat;
// the vertical one always rounds three times, which levels 4 and 5 use for the last
// (values mod 4) of a row.
inline void HorizontalPixelsScalar(const uint8_t* pSrcRow, int32_t k, int32_t nCols, const int32_t* pnColumnOffset,
                                   const float* pfColumnWeight, float* pfOut);
inline void VerticalValuesUnfused(uint8_t* pDstRow, int32_t i, int32_t nEnd, float w, const float* pfUpper,
                                  const float* pfLower);

// Rounds four lanes of each vector to bytes: signed 16-bit, then unsigned 8-bit saturation,
// which gives the same bytes as RoundFloatU8.
inline __m128i RoundToBytes(__m128 v0, __m128 v1, __m128 v2, __m128 v3) {
    return _mm_packus_epi16(_mm_packs_epi32(_mm_cvtps_epi32(v0), _mm_cvtps_epi32(v1)),
                            _mm_packs_epi32(_mm_cvtps_epi32(v2), _mm_cvtps_epi32(v3)));
}

// a + d * w in four lanes with the level's rounding.
inline __m128 BlendDiff4(__m128 a, __m128 d, __m128 w) {
#if KORLAN_FLOAT_FUSED
    return _mm_fmadd_ps(d, w, a);
#else
    return _mm_add_ps(a, _mm_mul_ps(d, w));
#endif
}

inline __m128 Blend4(__m128 a, __m128 b, __m128 w) { return BlendDiff4(a, _mm_sub_ps(b, a), w); }

inline void Store4Bytes(uint8_t* p, __m128i v) {
    const int32_t n = _mm_cvtsi128_si32(v);
    memcpy(p, &n, 4);
}

#if KORLAN_LEVEL >= 1
// Four destination pixels of the horizontal kernel. vLo holds the 4 bytes at each pixel's
// left tap offset o, vHi the 4 bytes at o + 2: together bytes o to o + 5, the two source
// pixels and nothing beyond them.
inline void HorizontalFourFromWords(__m128i vLo, __m128i vHi, const float* pfWeight, float* pfOut) {
    const __m128 vW = _mm_loadu_ps(pfWeight);
    // Output lanes p0c0 p0c1 p0c2 p1c0 | p1c1 p1c2 p2c0 p2c1 | p2c2 p3c0 p3c1 p3c2.
    const __m128 avW[3] = {_mm_shuffle_ps(vW, vW, _MM_SHUFFLE(1, 0, 0, 0)),
                           _mm_shuffle_ps(vW, vW, _MM_SHUFFLE(2, 2, 1, 1)),
                           _mm_shuffle_ps(vW, vW, _MM_SHUFFLE(3, 3, 3, 2))};
    __m128i avLeft[3], avRight[3];
#if KORLAN_LEVEL == 1
    // Byte shuffles put each byte into its own 32-bit lane (index -1 gives a zero byte).
    avLeft[0] = _mm_shuffle_epi8(vLo, _mm_setr_epi8(0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 4, -1, -1, -1));
    avLeft[1] = _mm_shuffle_epi8(vLo, _mm_setr_epi8(5, -1, -1, -1, 6, -1, -1, -1, 8, -1, -1, -1, 9, -1, -1, -1));
    avLeft[2] = _mm_shuffle_epi8(vLo, _mm_setr_epi8(10, -1, -1, -1, 12, -1, -1, -1, 13, -1, -1, -1, 14, -1, -1, -1));
    avRight[0] = _mm_shuffle_epi8(vHi, _mm_setr_epi8(1, -1, -1, -1, 2, -1, -1, -1, 3, -1, -1, -1, 5, -1, -1, -1));
    avRight[1] = _mm_shuffle_epi8(vHi, _mm_setr_epi8(6, -1, -1, -1, 7, -1, -1, -1, 9, -1, -1, -1, 10, -1, -1, -1));
    avRight[2] = _mm_shuffle_epi8(vHi, _mm_setr_epi8(11, -1, -1, -1, 13, -1, -1, -1, 14, -1, -1, -1, 15, -1, -1, -1));
#else
    // Gather the 12 left and 12 right bytes in order, then widen by zero extension.
    const __m128i vLeft = _mm_shuffle_epi8(vLo, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    const __m128i vRight =
        _mm_shuffle_epi8(vHi, _mm_setr_epi8(1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1));
    avLeft[0] = _mm_cvtepu8_epi32(vLeft);
    avLeft[1] = _mm_cvtepu8_epi32(_mm_srli_si128(vLeft, 4));
    avLeft[2] = _mm_cvtepu8_epi32(_mm_srli_si128(vLeft, 8));
    avRight[0] = _mm_cvtepu8_epi32(vRight);
    avRight[1] = _mm_cvtepu8_epi32(_mm_srli_si128(vRight, 4));
    avRight[2] = _mm_cvtepu8_epi32(_mm_srli_si128(vRight, 8));
#endif
    for (int i = 0; i < 3; ++i) {
        // The difference of two bytes is formed exactly, as an integer.
        const __m128 vDiff = _mm_cvtepi32_ps(_mm_sub_epi32(avRight[i], avLeft[i]));
        _mm_storeu_ps(pfOut + 4 * i, BlendDiff4(_mm_cvtepi32_ps(avLeft[i]), vDiff, avW[i]));
    }
}
#endif

} // namespace

float BlendFloat(float a, float b, float w) {
#if KORLAN_FLOAT_FUSED
    return FusedMultiplyAdd(SubtractFloat(b, a), w, a);
#else
    return BlendUnfused(a, b, w);
#endif
}

uint8_t RoundFloatU8(float v) {
    // The conversion rounds by the current mode (to nearest, ties to even, by default) and
    // gives INT32_MIN for NaN and out-of-range values, which the clamp turns into 0.
    const int32_t n = _mm_cvtss_si32(_mm_set_ss(v));
    return n <= 0 ? 0 : n >= 255 ? 255 : (uint8_t)n;
}

// The reflect rule's strip value: the upper row's blend fUpper, then towards the lower row's
// taps by wy, without forming the lower row's blend on its own.
float ReflectStripFloat(float fUpper, uint8_t nLowerFirst, uint8_t nLowerSecond, float wx, float wy) {
    const float d = (float)((int32_t)nLowerSecond - (int32_t)nLowerFirst);
    const float fToLower = SubtractFloat((float)nLowerFirst, fUpper);
#if KORLAN_FLOAT_FUSED
    const float t = FusedMultiplyAdd(wx, d, fToLower);
    return FusedMultiplyAdd(t, wy, fUpper);
#else
    const float t = AddFloat(fToLower, MultiplyFloat(wx, d));
    return AddFloat(fUpper, MultiplyFloat(t, wy));
#endif
}

namespace {

inline void HorizontalPixelsScalar(const uint8_t* pSrcRow, int32_t k, int32_t nCols, const int32_t* pnColumnOffset,
                                   const float* pfColumnWeight, float* pfOut) {
    for (; k < nCols; ++k) {
        const uint8_t* p = pSrcRow + pnColumnOffset[k];
        const float w = pfColumnWeight[k];
        for (int ch = 0; ch < 3; ++ch) pfOut[3 * k + ch] = BlendFloat((float)p[ch], (float)p[3 + ch], w);
    }
}

// Rows need not be float-aligned here (level 0 takes such rows down this path).
inline float LoadFloat(const float* p) {
    float f;
    memcpy(&f, p, sizeof f);
    return f;
}

inline void VerticalValuesUnfused(uint8_t* pDstRow, int32_t i, int32_t nEnd, float w, const float* pfUpper,
                                  const float* pfLower) {
    for (; i < nEnd; ++i) pDstRow[i] = RoundFloatU8(BlendUnfused(LoadFloat(pfUpper + i), LoadFloat(pfLower + i), w));
}

} // namespace
