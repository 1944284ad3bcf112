// Record building and exact floors, compiled once per level inside korlan::levelN (the unit
// includes <immintrin.h> and <string.h> first). Levels 0 and 1 have no round instruction and
// floor by the bits; level 5 fuses the coordinate arithmetic, levels 0 to 4 round each step.

#if KORLAN_LEVEL >= 2

double FloorDouble(double x) {
    const __m128d v = _mm_set_sd(x);
    return _mm_cvtsd_f64(_mm_round_sd(v, v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
}

float FloorFloat(float x) {
    const __m128 v = _mm_set_ss(x);
    return _mm_cvtss_f32(_mm_round_ss(v, v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
}

#else

// 1.5 * 2^52 and the corrections, laid out so each case indexes its own pair or triple.
static const double kadFloorTable[10] = {6755399441055744.0, 0.0, 1.0, 0.0, 0.0, -0.0, -1.0, 0.0, 0.0, 0.5};
static const float kafFloorBelowOne[3] = {0.0f, -0.0f, -1.0f};

double FloorDouble(double x) {
    uint64_t nBits;
    memcpy(&nBits, &x, sizeof nBits);
    const uint32_t nExp = (uint32_t)(nBits >> 52) & 0x7FF;
    if (nExp >= 1075) return nExp == 2047 ? x + 0.0 : x;         // whole already; + 0.0 quiets a signalling NaN
    if (nExp == 1074) return x - kadFloorTable[8 + (nBits & 1)]; // spacing 0.5: drop a half
    if (nExp < 1023) return kadFloorTable[4 + (nBits >> 63) + (x < 0.0 ? 1 : 0)];
    // The sum lands on a neighbouring whole number whatever the rounding mode; step down if above.
    const double r = (x + kadFloorTable[0]) - kadFloorTable[0];
    return r - kadFloorTable[x < r ? 2 : 3];
}

float FloorFloat(float x) {
    uint32_t nBits;
    memcpy(&nBits, &x, sizeof nBits);
    const uint32_t nExp = (nBits >> 23) & 0xFF;
    if (nExp >= 150) return x + 0.0f;
    if (nExp < 127) return kafFloorBelowOne[(nBits >> 31) + ((((nBits - 1) & nBits)) >> 31)];
    const int32_t k = (int32_t)nExp - 127;
    uint32_t t = nBits & (uint32_t)((int32_t)0xFF800000 >> k);
    // A carry out of the mantissa moves into the exponent, which is still the right value.
    if ((nBits >> 31) && t != nBits) t += 0x800000u >> k;
    float r;
    memcpy(&r, &t, sizeof r);
    return r;
}

#endif

// The intrinsics keep each product and sum a separate rounding: the compiler would otherwise
// fuse them at the levels that have FMA.
static inline double SourceCoordinate(int32_t i, double dRatio) {
    const __m128d vPos = _mm_set_sd((double)i + 0.5);
#if KORLAN_LEVEL == 5
    return _mm_cvtsd_f64(_mm_fmsub_sd(vPos, _mm_set_sd(dRatio), _mm_set_sd(0.5)));
#else
    return _mm_cvtsd_f64(_mm_sub_sd(_mm_mul_sd(vPos, _mm_set_sd(dRatio)), _mm_set_sd(0.5)));
#endif
}

// The addend keeps a fraction that is a whole multiple of 1/kQ14One from truncating one too low.
static inline int32_t WeightQ14(double dFraction) {
    const __m128d vFraction = _mm_set_sd(dFraction);
#if KORLAN_LEVEL == 5
    return (int32_t)_mm_cvtsd_f64(_mm_fmadd_sd(vFraction, _mm_set_sd((double)kQ14One), _mm_set_sd(1e-7)));
#else
    return (int32_t)_mm_cvtsd_f64(_mm_add_sd(_mm_mul_sd(vFraction, _mm_set_sd((double)kQ14One)), _mm_set_sd(1e-7)));
#endif
}

void BuildResizeAxis(SResizeAxis* pAxis, uint16_t* psWeight, int32_t nRadius, int32_t bPairs) {
    const double dRatio = (double)(uint32_t)pAxis->nSrcReduced / (double)(uint32_t)pAxis->nDstReduced;
    const double dFirstInside = (double)(nRadius - 1);
    const double dLastInside = (double)(pAxis->nSrcSize - nRadius);
    int32_t nBelow = 0, nAbove = 0;
    for (int32_t i = 0; i < pAxis->nDstSize; ++i) {
        const double e = SourceCoordinate(i, dRatio);
        const int32_t nIndex = (int32_t)FloorDouble(e);
        const int32_t w = WeightQ14(e - (double)nIndex);
        pAxis->pnIndex[i] = nIndex;
        if (bPairs) {
            psWeight[2 * i] = (uint16_t)(kQ14One - w);
            psWeight[2 * i + 1] = (uint16_t)w;
        } else {
            psWeight[i] = (uint16_t)w;
        }
        if (e < dFirstInside) ++nBelow;
        if (e >= dLastInside) ++nAbove;
    }
    pAxis->nBelow = nBelow;
    pAxis->nAbove = nAbove;
}
