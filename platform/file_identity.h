// What tells a file apart from another that has since taken its name (a download or sync
// program renames a new file over the old one) or from itself cut short or rewritten, while a
// recording that is still being written stays the same file as it grows.
#pragma once

#include <cstdint>
#include <optional>

namespace korlan {

struct SFileIdentity {
    uint64_t ullVolume = 0; // the device or volume that holds the file
    uint64_t ullFile = 0;   // the file's number on it
    int64_t llSize = 0;
};

/// The identity of the local file that FFmpeg opens for pszUrl (a path, or a "file:" URL, in
/// UTF-8); nothing when the URL names no local file or the file cannot be examined. Never throws
/// but for memory.
std::optional<SFileIdentity> IdentifyFile(const char* pszUrl);

/// Whether now names the file that before did, as a follow-mode tail decides: the same volume
/// and file number, no smaller. Another number is another file renamed over it; a smaller size
/// is the file cut short or rewritten; a larger one is the same recording grown. The last write
/// is no reason to refuse: a recording is written to while it is read. Whoever reads the file
/// keeps it open, so its number cannot pass to another file meanwhile (POSIX keeps the inode;
/// Windows refuses to rename over or delete an open file).
bool IsSameFile(const SFileIdentity& before, const SFileIdentity& now);

} // namespace korlan
