// Korlan: compact per-second signatures of video files.
//
// A signature covers a window of a video (a start second and a length). Compute one with
// SignVideoCalc2 (FFmpeg) or SignVideoCalc (DirectShow), store it with SignVideoSave, read it
// back with SignVideoLoad, compare two with SignVideoDiff and release it with SignVideoFree.
#pragma once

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

// The caller-owned signature record. The library allocates pbData with array new. A computed
// blob holds nLength x 1540 bytes and is allocated before the file is read, whatever the file's
// length: the longest window, 1394469 s, takes about 2 GiB.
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

// Prepares a fresh record for the window nStart ... nStart + nLength seconds: no blob, width,
// height and duration 0. Does not release a blob the record holds (call SignVideoFree first).
// Returns 0 on success, 1 when pVideo is NULL.
KORLAN_API int32_t KORLAN_CALL SignVideoInit(SVideoSignature* pVideo, int32_t nStart, int32_t nLength);
// Releases the record's blob; the other fields keep their values. Returns 0 on success, 1 when
// pVideo is NULL.
KORLAN_API int32_t KORLAN_CALL SignVideoFree(SVideoSignature* pVideo);
// Writes the record to a signature file: height, width and duration as little-endian 32-bit
// integers, then the blob. Returns 1 when the file was written, 0 when the record holds no blob,
// the file cannot be created or a write fails.
KORLAN_API int32_t KORLAN_CALL SignVideoSave(const SVideoSignature* pVideo, const KorlanChar16* pwszFileName);
// Reads a signature file into the record, releasing its old blob first; nStart and nLength keep
// the caller's values. Returns 1 when a blob of at least one byte was loaded, else 0.
KORLAN_API int32_t KORLAN_CALL SignVideoLoad(SVideoSignature* pVideo, const KorlanChar16* pwszFileName);
// Sets and clears the library-wide run flag; either may be called from any thread. While the
// flag is clear, a running computation stops early and new ones stop at once (see SignVideoCalc2
// and SignVideoCalc for what each then stores). Both always return 0.
KORLAN_API int32_t KORLAN_CALL SignVideoEnable(void);
KORLAN_API int32_t KORLAN_CALL SignVideoDisable(void);
// Computes the signature of the window nStart ... nStart + nLength seconds (from pVideo) of the
// media file at pszPath (UTF-8) with FFmpeg and stores it in pVideo, together with the video's
// width, height and duration. Writes a JPEG preview strip of up to five thumbnails to
// pwszStripPath unless it is NULL. *pbCancel (must not be NULL) may be set from any thread to
// stop without storing a signature: the record keeps the blob it held before. Clearing the run
// flag (SignVideoDisable) before or while the file is opened makes the call return 0; while it
// reads, the reading ends there and the signature of what was decoded is stored, with result
// 1. Progress and log lines go to the callbacks, which may be NULL. Returns 0 when the
// computation cannot start (a window with a negative start, or a length below 0 or above
// 1394469 s, among them: the record is then left as it was), else 1 (also when cancelled). A
// file cut between key frames is signed from its first key frame, whose second is second 0 of
// a window that starts before it. A window that must read such a file again from its start
// reads only the file that was opened, and follows it as it grows (a recording still being
// written). Should another file or a FIFO have taken its name meanwhile (a download renamed
// over it, even an identical copy), or the file have become shorter (cut, or rewritten), it is
// not opened again: "Could not seek to position." is logged and an empty signature stored, with
// result 1. A file rewritten in place to at least its former size cannot be told from one that
// grew.
KORLAN_API int32_t KORLAN_CALL SignVideoCalc2(const char* pszPath, SVideoSignature* pVideo,
                                              const KorlanChar16* pwszStripPath, void* pReserved1, void* pReserved2,
                                              const int32_t* pbCancel, SignVideoProgressProc pfnProgress, void* pUser,
                                              SignVideoLogProc pfnLog);
// Compares two signatures: the mean squared difference of their per-second average pictures
// (divided by 1600), at the best time shift from -nMaxShift to nMaxShift seconds, is written to
// *pdDiff. Lower is more alike; 0.0 means identical, 10000.0 that no shift paired two seconds
// with frames; nothing is written when a pointer is NULL. Always returns 0.
KORLAN_API int32_t KORLAN_CALL SignVideoDiff(const SVideoSignature* pVideo1, const SVideoSignature* pVideo2,
                                             double* pdDiff, void* reserved, int32_t nMaxShift);
// Computes the signature of the window nStart ... nStart + nLength seconds (from pVideo) of the
// media file at pwszPath (UTF-16) through a DirectShow filter graph and stores it in pVideo,
// together with the video's width, height and duration; pVideo's old blob is released first.
// Writes a 100x75 JPEG thumbnail to pszThumbnailPath unless it is NULL; that path is opened
// with the C library's fopen, so on Windows it is in the system's ANSI code page (a name
// outside it cannot be written) and UTF-8 elsewhere. bFast not 0 decodes as
// fast as possible instead of in real time. COM must be initialised on the calling thread, and
// calls must not overlap. *pbCancel (must not be NULL) may be set from any thread to stop
// without storing a signature. Progress and log lines go to the callbacks, which may be NULL.
// Returns 1 with the signature stored, 1 without one when cancelled or when the window's length
// is 0 (cbData 0), 0 on failure or when SignVideoDisable stopped it. A window with a negative
// start, or a length below 0 or above 1394469 s, is refused with 0 before anything is opened or
// logged.
KORLAN_API int32_t KORLAN_CALL SignVideoCalc(const KorlanChar16* pwszPath, SVideoSignature* pVideo,
                                             const char* pszThumbnailPath, void* pReserved, int32_t bFast,
                                             const int32_t* pbCancel, SignVideoProgressProc pfnProgress, void* pUser,
                                             SignVideoLogProc pfnLog);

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
