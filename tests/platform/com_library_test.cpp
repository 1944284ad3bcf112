// libKorlan.so finds the COM library in its own folder, wherever the two are copied together.
// This program links neither shared library, so nothing else has loaded either.
#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace korlan::test {
namespace {

int AppendComLibrary(dl_phdr_info* pInfo, size_t, void* pPaths) {
    const std::string path = pInfo->dlpi_name ? pInfo->dlpi_name : "";
    if (std::filesystem::path(path).filename() == "libKorlanCom.so") {
        static_cast<std::vector<std::string>*>(pPaths)->push_back(path);
    }
    return 0;
}

// Paths of every loaded copy of the COM library.
std::vector<std::string> LoadedComLibraries() {
    std::vector<std::string> paths;
    dl_iterate_phdr(AppendComLibrary, &paths);
    return paths;
}

TEST(ComLibrary, IsLoadedFromTheFolderOfTheLibraryThatNeedsIt) {
    SScratchDir dir;
    const std::string korlanCopy = dir.Path("libKorlan.so");
    const std::string comCopy = dir.Path("libKorlanCom.so");
    std::filesystem::copy_file(KORLAN_LIBRARY_PATH, korlanCopy);
    std::filesystem::copy_file(KORLAN_COM_LIBRARY_PATH, comCopy);

    void* pKorlan = dlopen(korlanCopy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(pKorlan, nullptr) << dlerror();
    const std::vector<std::string> loaded = LoadedComLibraries();
    EXPECT_NE(dlsym(pKorlan, "SignVideoCalc"), nullptr);
    dlclose(pKorlan);

    EXPECT_EQ(loaded, std::vector<std::string>{comCopy});
}

} // namespace
} // namespace korlan::test
