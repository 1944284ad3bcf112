/*
 * Produces a local file's identity (volume, file number and size), using
 * GetFileInformationByHandle on Windows and stat elsewhere. IdentifyFile only examines URLs that
 * FFmpeg's protocol lookup names "file", and strips any "file:" prefix first. IsSameFile compares
 * two such identities.
 */
#include "platform/file_identity.h"

#include <cstring>
#include <string>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/avstring.h>
}

#ifdef _WIN32
#include <windows.h>

#include "platform/text_conversion.h"
#else
#include <sys/stat.h>
#endif

namespace korlan {
namespace {

#ifdef _WIN32
std::optional<SFileIdentity> IdentifyPath(const char* pszPath) {
    // FFmpeg opens UTF-8 names through their UTF-16 form as well.
    const int32_t cchPath = Utf8ToUtf16(pszPath, -1, nullptr, 0);
    if (cchPath <= 0) {
        return std::nullopt;
    }
    std::wstring path(static_cast<size_t>(cchPath), L'\0');
    Utf8ToUtf16(pszPath, -1, &path[0], cchPath);
    // Shared every way, so that looking never stands in the way of the file's other users.
    const HANDLE hFile =
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL bKnown = GetFileInformationByHandle(hFile, &info);
    // The handle is closed before the result is checked, so it is not kept open on failure.
    CloseHandle(hFile);
    if (!bKnown) {
        return std::nullopt;
    }
    SFileIdentity identity;
    identity.ullVolume = info.dwVolumeSerialNumber;
    // Joins the two 32-bit halves; for example, high 1 and low 5 give 0x100000005.
    identity.ullFile = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.llSize = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    return identity;
}
#else
std::optional<SFileIdentity> IdentifyPath(const char* pszPath) {
    struct stat status;
    // stat follows symbolic links, so the identity is that of the link's target.
    if (stat(pszPath, &status) != 0) {
        return std::nullopt;
    }
    SFileIdentity identity;
    identity.ullVolume = static_cast<uint64_t>(status.st_dev);
    identity.ullFile = static_cast<uint64_t>(status.st_ino);
    identity.llSize = static_cast<int64_t>(status.st_size);
    return identity;
}
#endif

} // namespace

std::optional<SFileIdentity> IdentifyFile(const char* pszUrl) {
    if (pszUrl == nullptr) {
        return std::nullopt;
    }
    const char* pszProtocol = avio_find_protocol_name(pszUrl);
    // A NULL result or any other protocol name, such as a network one, yields no identity.
    if (pszProtocol == nullptr || std::strcmp(pszProtocol, "file") != 0) {
        return std::nullopt;
    }
    // FFmpeg's file protocol takes what follows the prefix as the path.
    const char* pszPath = pszUrl;
    // pszPath moves past the prefix only when it is present; for example, "file:/tmp/a.mp4"
    // becomes "/tmp/a.mp4", and a plain path stays as it is.
    av_strstart(pszUrl, "file:", &pszPath);
    return IdentifyPath(pszPath);
}

bool IsSameFile(const SFileIdentity& before, const SFileIdentity& now) {
    // With a recorded size of 1000, a size of 1500 still counts as the same file, but 900 does
    // not.
    return before.ullVolume == now.ullVolume && before.ullFile == now.ullFile && now.llSize >= before.llSize;
}

} // namespace korlan
