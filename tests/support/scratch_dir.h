// A fresh folder per test, removed with everything in it when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/wide_string.h"

namespace korlan {
namespace test {

class SScratchDir {
public:
    SScratchDir() {
        const testing::TestInfo* pInfo = testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            std::string("korlan_") + pInfo->test_suite_name() + "_" + pInfo->name() + "_" + std::to_string(getpid());
        for (char& c : name)
            if (c == '/') c = '_';
        m_path = std::filesystem::path(testing::TempDir()) / name;
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~SScratchDir() {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    SScratchDir(const SScratchDir&) = delete;
    SScratchDir& operator=(const SScratchDir&) = delete;

    /// Narrow path of a file in the folder (for an ASCII name).
    std::string Path(const std::string& name) const { return (m_path / name).string(); }
    /// The same path as UTF-16 (the folder and name are ASCII).
    WideString WidePath(const std::string& name) const { return WidenAscii(Path(name)); }
    const std::filesystem::path& Folder() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Writes a temporary file beside path and renames it over path, so that a reader in another
/// process sees the old file or the whole new one, never a part.
inline void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::path temporary = path;
    temporary += ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::rename(temporary, path);
}

/// Writes to the file at path itself (std::ios::trunc replaces what it holds, std::ios::app adds
/// to it), so that it stays the same file, as a program that records or rewrites it in place.
inline void WriteFileBytesInPlace(const std::filesystem::path& path, const uint8_t* pBytes, size_t nBytes,
                                  std::ios::openmode mode) {
    std::ofstream(path, std::ios::binary | mode)
        .write(reinterpret_cast<const char*>(pBytes), static_cast<std::streamsize>(nBytes));
}

} // namespace test
} // namespace korlan
