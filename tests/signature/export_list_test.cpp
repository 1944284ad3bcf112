#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace korlan {
namespace {

// Every symbol each shared library exports. Add each new export here.
struct SLibraryExports {
    const char* pszPath;
    std::set<std::string> names;
};
const SLibraryExports kExpectedExports[] = {
    {KORLAN_LIBRARY_PATH,
     {"SignVideoCalc", "SignVideoCalc2", "SignVideoDiff", "SignVideoDisable", "SignVideoEnable", "SignVideoFree",
      "SignVideoInit", "SignVideoLoad", "SignVideoSave"}},
#ifndef _WIN32
    // COM for callers (initialisation) and for libKorlan (objects, task memory); no test hooks.
    {KORLAN_COM_LIBRARY_PATH,
     {"CoInitializeEx", "CoUninitialize", "CoCreateInstance", "CoTaskMemAlloc", "CoTaskMemFree"}},
#endif
};

#ifdef _WIN32
// The names in a DLL's export table, read from the file as the loader reads them. Every export
// must have a name: one exported by ordinal alone fails the test.
std::set<std::string> ExportedSymbols(const std::string& library) {
    std::set<std::string> names;
    const std::vector<uint8_t> file = test::ReadFileBytes(library);
    auto read = [&](size_t nOffset, void* p, size_t cb) {
        if (nOffset > file.size() || cb > file.size() - nOffset) return false;
        std::memcpy(p, file.data() + nOffset, cb);
        return true;
    };
    IMAGE_DOS_HEADER dos;
    IMAGE_NT_HEADERS64 nt;
    if (!read(0, &dos, sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || !read(dos.e_lfanew, &nt, sizeof nt) ||
        nt.Signature != IMAGE_NT_SIGNATURE || nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        ADD_FAILURE() << "not a 64-bit PE file: " << library;
        return names;
    }
    std::vector<IMAGE_SECTION_HEADER> sections(nt.FileHeader.NumberOfSections);
    const size_t nSectionTable =
        size_t(dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
    if (!read(nSectionTable, sections.data(), sections.size() * sizeof(IMAGE_SECTION_HEADER))) {
        ADD_FAILURE() << "cut section table in " << library;
        return names;
    }
    // File offset of an address relative to the image, or SIZE_MAX outside every section.
    auto fileOffset = [&](DWORD nRva) {
        for (const IMAGE_SECTION_HEADER& section : sections)
            if (nRva >= section.VirtualAddress && nRva - section.VirtualAddress < section.SizeOfRawData)
                return size_t(nRva - section.VirtualAddress) + section.PointerToRawData;
        return SIZE_MAX;
    };
    const IMAGE_DATA_DIRECTORY& directory = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    IMAGE_EXPORT_DIRECTORY exports;
    if (directory.Size == 0 || !read(fileOffset(directory.VirtualAddress), &exports, sizeof exports)) {
        ADD_FAILURE() << "no export table in " << library;
        return names;
    }
    EXPECT_EQ(exports.NumberOfFunctions, exports.NumberOfNames) << "an export without a name in " << library;
    for (DWORD i = 0; i < exports.NumberOfNames; ++i) {
        DWORD nNameRva = 0;
        const size_t nName =
            read(fileOffset(exports.AddressOfNames) + 4 * size_t(i), &nNameRva, 4) ? fileOffset(nNameRva) : SIZE_MAX;
        const void* pEnd = nName < file.size() ? std::memchr(&file[nName], 0, file.size() - nName) : nullptr;
        if (!pEnd) {
            ADD_FAILURE() << "export name " << i << " lies outside " << library;
            break;
        }
        names.emplace(reinterpret_cast<const char*>(&file[nName]), static_cast<const char*>(pEnd));
    }
    return names;
}
#else
// The defined dynamic symbols of a shared library, as nm lists them ("address type name").
std::set<std::string> ExportedSymbols(const std::string& library) {
    std::set<std::string> symbols;
    FILE* pPipe = popen(("nm -D --defined-only '" + library + "' 2>&1").c_str(), "r");
    if (!pPipe) return symbols;
    char szLine[4096];
    while (std::fgets(szLine, sizeof szLine, pPipe)) {
        std::istringstream line(szLine);
        std::string address, type, name;
        if (line >> address >> type >> name)
            symbols.insert(name);
        else
            ADD_FAILURE() << "unexpected nm output: " << szLine;
    }
    EXPECT_EQ(pclose(pPipe), 0) << "nm failed on " << library;
    return symbols;
}
#endif

// On Windows the names are undecorated as well: a __stdcall name would carry "@bytes".
TEST(SharedLibrary, ExportsExactlyTheInterface) {
    for (const SLibraryExports& library : kExpectedExports) {
        EXPECT_EQ(ExportedSymbols(library.pszPath), library.names) << library.pszPath;
    }
}

} // namespace
} // namespace korlan
