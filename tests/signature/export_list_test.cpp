#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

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
    // COM for callers (initialisation) and for libKorlan (objects, task memory); no test hooks.
    {KORLAN_COM_LIBRARY_PATH,
     {"CoInitializeEx", "CoUninitialize", "CoCreateInstance", "CoTaskMemAlloc", "CoTaskMemFree"}},
};

// The defined dynamic symbols of a shared library, as nm lists them ("address type name").
std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
    std::set<std::string> symbols;
    FILE* pPipe = popen(("nm -D --defined-only '" + library + "' 2>&1").c_str(), "r");
    if (!pPipe) return symbols;
    char szLine[4096];
    while (std::fgets(szLine, sizeof szLine, pPipe)) {
        std::istringstream line(szLine);
        std::string address, type, name;
        if (line >> address >> type >> name) symbols.insert(name);
        else ADD_FAILURE() << "unexpected nm output: " << szLine;
    }
    EXPECT_EQ(pclose(pPipe), 0) << "nm failed on " << library;
    return symbols;
}

TEST(SharedLibrary, ExportsExactlyTheInterface) {
    for (const SLibraryExports& library : kExpectedExports) {
        EXPECT_EQ(DefinedDynamicSymbols(library.pszPath), library.names) << library.pszPath;
    }
}

} // namespace
} // namespace korlan
