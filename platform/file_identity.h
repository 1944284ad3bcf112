// What tells a file apart from another that has since taken its name (a download or sync
// program renames a new file over the old one) or from itself rewritten in place.
#pragma once

#include <cstdint>
#include <optional>

namespace korlan {

struct SFileIdentity {
    uint64_t ullVolume = 0; // the device or volume that holds the file
    uint64_t ullFile = 0;   // the file's number on it
    int64_t llSize = 0;
    int64_t llModified = 0; // the last write, in the system's own units

    bool operator==(const SFileIdentity& other) const {
        return ullVolume == other.ullVolume && ullFile == other.ullFile && llSize == other.llSize &&
               llModified == other.llModified;
    }
    bool operator!=(const SFileIdentity& other) const { return !(*this == other); }
};

/// The identity of the local file that FFmpeg opens for pszUrl (a path, or a "file:" URL, in
/// UTF-8); nothing when the URL names no local file or the file cannot be examined. Never throws
/// but for memory.
std::optional<SFileIdentity> IdentifyFile(const char* pszUrl);

} // namespace korlan
