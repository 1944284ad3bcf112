#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace korlan {
namespace {

// Every symbol the shared library exports. Add each new export here.
const char* const kExpectedExports[] = {
    "SignVideoCalc2", "SignVideoDiff", "SignVideoDisable", "SignVideoEnable",
    "SignVideoFree",  "SignVideoInit", "SignVideoLoad",    "SignVideoSave",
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
    const std::set<std::string> expected(std::begin(kExpectedExports), std::end(kExpectedExports));
    EXPECT_EQ(DefinedDynamicSymbols(KORLAN_LIBRARY_PATH), expected);
}

} // namespace
} // namespace korlan
