# Settings of the Windows build, sourced by setup-windows, build-windows, test-windows and
# wine-run: where the cross-built dependencies are cached, how each one is configured, and the
# environment Wine runs in.

korlan_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
korlan_cache=${KORLAN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korlan}
mingw_host=x86_64-w64-mingw32
mingw_toolchain=$korlan_root/cmake/mingw-w64-x86_64.cmake

# Wine: a prefix of our own in the cache (never ~/.wine), no display, no messages, no audio
# drivers, and no Mono or Gecko (whose installers would ask on a display we do not have).
export WINEPREFIX=$korlan_cache/wine
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winealsa.drv,winepulse.drv,wineoss.drv=d;mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

# Debian's Wine has no preloader to keep the addresses that every Windows process needs free
# before the Linux loader places its libraries at random: about one start in several thousand
# then ends at once with "failed to map the shared user data". Started without address
# randomisation (which its children inherit), the layout is the same each time and leaves them
# free.
wine_launcher=(setarch "$(uname -m)" --addr-no-randomize wine)
wine() { "${wine_launcher[@]}" "$@"; }

# windows_deps_resolve: sets the source versions, configure lines, cache keys and the install
# prefix of each dependency (dav1d_prefix, ffmpeg_prefix, gtest_prefix), and windows_deps, the
# ':'-separated list of the three that the toolchain file reads.
windows_deps_resolve() {
  # The same source versions as the Linux build's libraries.
  local installed
  installed=$(dpkg-query -W -f='${source:Package} ${source:Version}\n' 2>/dev/null)
  dav1d_version=$(awk '$1 == "dav1d" { print $2; exit }' <<<"$installed")
  ffmpeg_version=$(awk '$1 == "ffmpeg" { print $2; exit }' <<<"$installed")
  gtest_version=$(awk '$1 == "googletest" { print $2; exit }' <<<"$installed")
  if [ -z "$dav1d_version" ] || [ -z "$ffmpeg_version" ] || [ -z "$gtest_version" ]; then
    echo "the Linux build's FFmpeg, dav1d or GoogleTest is not installed: run scripts/setup" >&2
    return 1
  fi

  local deps=$korlan_cache/mingw64
  dav1d_options=(--buildtype=release --default-library=shared --libdir=lib
    -Denable_tools=false -Denable_tests=false -Denable_examples=false -Denable_docs=false)
  dav1d_prefix=$deps/dav1d-${dav1d_version#*:}-$(cache_key "$dav1d_version" "${dav1d_options[@]}")

  # A reduced FFmpeg: the decoders and demuxers of the video a Windows user meets, swscale, and
  # nothing that probes the build machine (--disable-autodetect). FFmpeg's own VP8 and VP9
  # decoders stand in for libvpx. The two time functions that mingw's POSIX-threads runtime
  # supplies are linked in, so that no runtime DLL has to travel with FFmpeg's.
  ffmpeg_configure=(--target-os=mingw32 --arch=x86_64 --cross-prefix=$mingw_host-
    --cc=$mingw_host-gcc-posix --pkg-config=pkg-config
    --enable-shared --disable-static --disable-programs --disable-doc --disable-debug
    --enable-w32threads --disable-autodetect --enable-zlib --enable-libdav1d
    --disable-network --extra-libs=-l:libwinpthread.a
    --disable-everything --disable-avdevice --disable-avfilter --disable-swresample --disable-postproc
    --enable-protocol=file
    --enable-demuxer=mov,matroska,mpegts,mpegps,avi,asf,flv,nut,h264,hevc,m4v,mpegvideo,ivf,obu
    --enable-decoder=h264,hevc,mpeg1video,mpeg2video,mpeg4,h263,msmpeg4v1,msmpeg4v2,msmpeg4v3
    --enable-decoder=wmv1,wmv2,wmv3,vc1,vp8,vp9,libdav1d,mjpeg,prores,rawvideo
    --enable-parser=h264,hevc,mpegvideo,mpeg4video,h263,vc1,vp8,vp9,av1,mjpeg
    --enable-bsf=extract_extradata,vp9_superframe_split)
  ffmpeg_prefix=$deps/ffmpeg-${ffmpeg_version#*:}-$(cache_key "$ffmpeg_version" "$dav1d_prefix" "${ffmpeg_configure[@]}")

  # GoogleTest's static libraries are C++: the compiler's version is part of their key.
  local compiler_version
  compiler_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
  gtest_options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON)
  gtest_prefix=$deps/googletest-${gtest_version#*:}-$(cache_key "$gtest_version" "$compiler_version" "${gtest_options[@]}")

  windows_deps=$dav1d_prefix:$ffmpeg_prefix:$gtest_prefix
}

# windows_configure BUILD-DIR [CMAKE-ARGS...]: configures a Release build for Windows in
# BUILD-DIR with the cached dependencies, which scripts/setup-windows must have built.
windows_configure() {
  windows_deps_resolve
  local prefix
  for prefix in "$dav1d_prefix" "$ffmpeg_prefix" "$gtest_prefix"; do
    if [ ! -d "$prefix" ]; then
      echo "$prefix is missing: run scripts/setup-windows" >&2
      return 1
    fi
  done
  cmake -S "$korlan_root" -B "$1" -DCMAKE_TOOLCHAIN_FILE="$mingw_toolchain" -DKORLAN_WINDOWS_DEPS="$windows_deps" \
    -DCMAKE_BUILD_TYPE=Release -DKORLAN_BENCH=OFF "${@:2}" >/dev/null
}

# cache_key WORDS...: a short digest of a version and a configure line.
cache_key() { printf '%s\n' "$@" | sha256sum | cut -c1-12; }
