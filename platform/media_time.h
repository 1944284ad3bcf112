// Arithmetic on FFmpeg timestamps that cannot overflow. An edited or damaged file can carry
// times near the 64-bit limit, where FFmpeg's own rescaling gives up (INT64_MIN) and sums and
// differences do not fit either. Times are taken apart in 128 bits and saturated, so a time
// too far ahead to represent lies after every window, as it does in seconds held in a double.
#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/rational.h>
}

namespace korlan {

inline int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t llSum = 0;
    if (__builtin_add_overflow(a, b, &llSum)) {
        return b > 0 ? INT64_MAX : INT64_MIN;
    }
    return llSum;
}

/// llStamp (in units of from) in units of to, rounded to the nearest with halves away from
/// zero, as av_rescale_q rounds. Exact for every 64-bit stamp and the time bases FFmpeg uses
/// (numerators and denominators below 2^31).
inline __int128 RescaleWide(int64_t llStamp, AVRational from, AVRational to) {
    const __int128 nNumerator = static_cast<__int128>(llStamp) * from.num * to.den;
    const __int128 nDenominator = static_cast<__int128>(from.den) * to.num;
    if (nDenominator <= 0) {
        return 0;
    }
    const __int128 nHalf = nDenominator / 2;
    return nNumerator >= 0 ? (nNumerator + nHalf) / nDenominator : -((nHalf - nNumerator) / nDenominator);
}

/// The time of llStamp (in units of timeBase) after llOrigin (in units of originBase), in
/// units of unit: both rounded as av_rescale_q rounds, the difference saturated to 64 bits.
/// False when the stamp is missing.
inline bool TimeAfter(int64_t llStamp, AVRational timeBase, int64_t llOrigin, AVRational originBase, AVRational unit,
                      int64_t* pllTime) {
    if (llStamp == AV_NOPTS_VALUE) {
        return false;
    }
    const __int128 nTime = RescaleWide(llStamp, timeBase, unit) - RescaleWide(llOrigin, originBase, unit);
    *pllTime = nTime > INT64_MAX ? INT64_MAX : nTime < INT64_MIN ? INT64_MIN : static_cast<int64_t>(nTime);
    return true;
}

} // namespace korlan
