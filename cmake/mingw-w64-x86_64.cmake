# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads variant, which
# C++ threads need) and runs the programs it builds under Wine (scripts/wine-run).
#
# KORLAN_WINDOWS_DEPS (a cache variable, else the environment variable of that name) lists the
# install prefixes of the cross-built FFmpeg, dav1d and GoogleTest, separated by ':';
# scripts/setup-windows builds them and scripts/build-windows passes them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORLAN_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORLAN_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORLAN_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${KORLAN_MINGW_HOST}-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)

if(NOT KORLAN_WINDOWS_DEPS AND DEFINED ENV{KORLAN_WINDOWS_DEPS})
  set(KORLAN_WINDOWS_DEPS "$ENV{KORLAN_WINDOWS_DEPS}" CACHE STRING "Prefixes of the cross-built dependencies")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORLAN_WINDOWS_DEPS)
string(REPLACE ":" ";" KORLAN_WINDOWS_DEP_PREFIXES "${KORLAN_WINDOWS_DEPS}")

# Headers, libraries and packages come from the cross-built prefixes and mingw's own tree only;
# programs (pkg-config, bash, the ffmpeg program that makes test videos) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KORLAN_MINGW_HOST} ${KORLAN_WINDOWS_DEP_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the .pc files of the cross-built libraries and nothing of the build machine.
set(korlan_pc_dirs)
foreach(prefix IN LISTS KORLAN_WINDOWS_DEP_PREFIXES ITEMS /usr/${KORLAN_MINGW_HOST})
  list(APPEND korlan_pc_dirs ${prefix}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" korlan_pc_dirs "${korlan_pc_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${korlan_pc_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
