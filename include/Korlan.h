// Korlan: compact per-second signatures of video files.
//
// A signature covers a window of a video (a start second and a length). Compute one with
// SignVideoCalc2 (FFmpeg) or SignVideoCalc (DirectShow), store it with SignVideoSave, read it
// back with SignVideoLoad, compare two with SignVideoDiff and release it with SignVideoFree.
#ifndef KORLAN_H
#define KORLAN_H

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#define KORLAN_CALL __stdcall
#ifdef KORLAN_BUILD
#define KORLAN_API __declspec(dllexport)
#else
#define KORLAN_API __declspec(dllimport)
#endif
#else
#define KORLAN_CALL
#define KORLAN_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// One UTF-16 code unit of the paths and log lines, on every platform.
#ifdef _WIN32
typedef wchar_t KorlanChar16;
#else
#ifdef __cplusplus
typedef char16_t KorlanChar16;
#else
typedef uint_least16_t KorlanChar16;
#endif
#endif

// The caller-owned signature record. The library allocates pbData with array new.
typedef struct SVideoSignature {
    uint8_t* pbData;   // the signature blob, or NULL
    int32_t cbData;    // blob size in bytes; 0 when the record holds no signature
    int32_t nWidth;    // frame width in pixels
    int32_t nHeight;   // frame height in pixels
    int32_t nDuration; // whole video duration in seconds
    int32_t nStart;    // first second of the window
    int32_t nLength;   // window length in seconds
} SVideoSignature;

// Receives one NUL-terminated UTF-16 log line; the string lives only during the call.
typedef void(KORLAN_CALL* SignVideoLogProc)(const KorlanChar16* pwszLine);
// Receives the fraction of the window done.
typedef void(KORLAN_CALL* SignVideoProgressProc)(void* pUser, double dFraction);

KORLAN_API int32_t KORLAN_CALL SignVideoInit(SVideoSignature* pVideo, int32_t nStart, int32_t nLength);
KORLAN_API int32_t KORLAN_CALL SignVideoFree(SVideoSignature* pVideo);
KORLAN_API int32_t KORLAN_CALL SignVideoSave(const SVideoSignature* pVideo, const KorlanChar16* pwszFileName);
KORLAN_API int32_t KORLAN_CALL SignVideoLoad(SVideoSignature* pVideo, const KorlanChar16* pwszFileName);
KORLAN_API int32_t KORLAN_CALL SignVideoEnable(void);
KORLAN_API int32_t KORLAN_CALL SignVideoDisable(void);
// Computes the signature of the window nStart ... nStart + nLength seconds (from pVideo) of the
// media file at pszPath (UTF-8) with FFmpeg and stores it in pVideo, together with the video's
// width, height and duration. Writes a JPEG preview strip of up to five thumbnails to
// pwszStripPath unless it is NULL. *pbCancel (must not be NULL) may be set from any thread to
// stop without storing a signature. Progress and log lines go to the callbacks, which may be
// NULL. Returns 0 when the computation cannot start, else 1 (also when cancelled).
KORLAN_API int32_t KORLAN_CALL SignVideoCalc2(const char* pszPath, SVideoSignature* pVideo,
                                              const KorlanChar16* pwszStripPath, void* pReserved1,
                                              void* pReserved2, const int32_t* pbCancel,
                                              SignVideoProgressProc pfnProgress, void* pUser,
                                              SignVideoLogProc pfnLog);
KORLAN_API int32_t KORLAN_CALL SignVideoDiff(const SVideoSignature* pVideo1, const SVideoSignature* pVideo2,
                                             double* pdDiff, void* reserved, int32_t nMaxShift);

#ifdef __cplusplus
} // extern "C"

static_assert(sizeof(SVideoSignature) == 32, "SVideoSignature is 32 bytes");
static_assert(offsetof(SVideoSignature, pbData) == 0, "pointer first");
static_assert(offsetof(SVideoSignature, cbData) == 8, "layout");
static_assert(offsetof(SVideoSignature, nWidth) == 12, "layout");
static_assert(offsetof(SVideoSignature, nHeight) == 16, "layout");
static_assert(offsetof(SVideoSignature, nDuration) == 20, "layout");
static_assert(offsetof(SVideoSignature, nStart) == 24, "layout");
static_assert(offsetof(SVideoSignature, nLength) == 28, "layout");
#endif

#endif // KORLAN_H
