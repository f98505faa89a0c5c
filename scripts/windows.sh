#!/usr/bin/env bash
# The Windows build: installs what is missing, builds Qt and the readers'
# compression libraries for Windows from Debian's sources once (kept in a cache
# folder outside the clone, keyed by their versions and configure options),
# cross-builds the program and its tests with MinGW-w64, runs the tests under
# Wine with the images the Linux peers make, makes the zip and the installer in
# build-windows/, and runs both under Wine on a virtual display.
# Usage: windows.sh [--no-tests]
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
run_tests=1
[[ ${1:-} == --no-tests ]] && run_tests=0

scripts/deps.sh
scripts/deps.sh windows

jobs=$(nproc)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/orbek-prk
toolchain=$source/cmake/mingw-w64.cmake
build=$source/build-windows
mkdir -p "$cache"
export WINEDEBUG=-all
export WINEPREFIX=$cache/wine

qt_options=(
    -G Ninja -DCMAKE_BUILD_TYPE=Release
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    # only what a Widgets program and Qt Test need
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_zstd=OFF
    # OpenGL off for good takes all three
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_opengl_dynamic=OFF
    # Qt 6.4's qwindows does not link without direct2d; 1.1 is not needed
    -DFEATURE_direct2d1_1=OFF
    # Debian's tarball lacks the wintab headers
    -DFEATURE_tabletevent=OFF
    # Qt's own copies, not the Linux system's
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_doubleconversion=OFF
)

# Debian's source of qt6-base through an apt folder of our own: /etc/apt stays as it is.
apt_dir=$cache/apt
apt_options=(-o APT::Sandbox::User=root -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir"
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
source_version() {
    apt-cache "${apt_options[@]}" showsrc "$1" 2>/dev/null \
        | sed -n 's/^Version: //p' | sort -V | tail -n 1
}
prepare_apt_dir() {
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    local uris signed_by
    uris=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources | head -n 1)
    signed_by=$(sed -n 's/^Signed-By: *//p' /etc/apt/sources.list.d/debian.sources | head -n 1)
    printf 'Types: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main\nSigned-By: %s\n' \
        "${uris:-http://deb.debian.org/debian}" \
        "${signed_by:-/usr/share/keyrings/debian-archive-keyring.gpg}" >"$apt_dir/src.sources"
    [[ -n $(source_version qt6-base) ]] || apt-get "${apt_options[@]}" update >/dev/null
}

# unpack_source PACKAGE VERSION FOLDER: Debian's upstream tarball, unpacked;
# prints the tree. Debian's patches are for Linux and are not needed.
unpack_source() {
    (cd "$3" && apt-get "${apt_options[@]}" source --download-only "$1=$2" >/dev/null)
    local tarball
    tarball=$(find "$3" -maxdepth 1 -name "$1_${2%-*}.orig.tar.*" ! -name '*.asc' | head -n 1)
    tar -xf "$tarball" -C "$3"
    find "$3" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# cache_folder NAME VERSIONS OPTIONS...: a folder in the cache keyed by what made it.
cache_folder() {
    local name=$1 versions=$2
    shift 2
    local key
    key=$({ echo "$versions"; printf '%s\n' "$@"; cat "$toolchain"; } | sha256sum | cut -c1-12)
    echo "$cache/$name-${versions//[^0-9A-Za-z.+-]/_}-$key"
}

build_qt() {
    local version=$1 prefix=$2
    local work=$cache/qt-work
    rm -rf "$work"
    mkdir -p "$work"
    local tree
    tree=$(unpack_source qt6-base "$version" "$work")
    cmake -S "$tree" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_INSTALL_PREFIX="$prefix.partial" "${qt_options[@]}" >"$work/configure.log" 2>&1
    # MinGW warns thousands of times of redeclarations without dllimport: harmless, not shown.
    cmake --build "$work/build" --parallel "$jobs" >"$work/build.log"
    rm -rf "$prefix.partial"
    cmake --install "$work/build" >/dev/null
    mv "$prefix.partial" "$prefix"
    rm -rf "$work"
}

# The readers' compression libraries (zstd, LZMA, FLAC), static, from
# Debian's sources with their own CMake builds; zlib is Debian's own
# libz-mingw-w64-dev. pkg-config finds them through the .pc files.
library_sources=(libzstd xz-utils flac)
library_options=(
    -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF
    -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_TESTS=OFF
    -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF
    -DWITH_OGG=OFF -DBUILD_CXXLIBS=OFF
    # FLAC's parser keeps its stack protector: libssp is linked statically (flac.pc)
    -DWITH_STACK_PROTECTOR=ON
)
build_libraries() {
    local prefix=$1
    local work=$cache/libraries-work
    rm -rf "$work" "$prefix.partial"
    mkdir -p "$work"
    local package tree
    for package in "${library_sources[@]}"; do
        mkdir -p "$work/$package"
        tree=$(unpack_source "$package" "$(source_version "$package")" "$work/$package")
        [[ $package == libzstd ]] && tree=$tree/build/cmake
        cmake -S "$tree" -B "$work/$package/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DCMAKE_INSTALL_PREFIX="$prefix.partial" "${library_options[@]}" \
            >"$work/$package/configure.log" 2>&1
        cmake --build "$work/$package/build" --parallel "$jobs" >"$work/$package/build.log"
        cmake --install "$work/$package/build" >/dev/null
    done
    # Static, so the headers must not ask for DLLs; liblzma's CMake build writes no .pc.
    local pc=$prefix.partial/lib/pkgconfig
    sed -i -e 's/^Cflags: .*/& -DFLAC__NO_DLL/' -e 's/^Libs: .*/& -l:libssp.a/' "$pc/flac.pc"
    printf '%s\n' "prefix=$prefix" 'Name: liblzma' 'Description: LZMA' \
        "Version: $(source_version xz-utils)" 'Libs: -L${prefix}/lib -llzma' \
        'Cflags: -I${prefix}/include -DLZMA_API_STATIC' >"$pc/liblzma.pc"
    sed -i "s|$prefix.partial|$prefix|g" "$pc"/*.pc
    mv "$prefix.partial" "$prefix"
    rm -rf "$work"
}

prepare_apt_dir
qt_version=$(source_version qt6-base)
[[ -n $qt_version ]] || { echo "No source of qt6-base found." >&2; exit 1; }
qt_prefix=$(cache_folder qt-windows "$qt_version" "${qt_options[@]}")
if [[ ! -d $qt_prefix ]]; then
    echo "Building Qt $qt_version for Windows into $qt_prefix (once; a few minutes)"
    start=$SECONDS
    build_qt "$qt_version" "$qt_prefix"
    echo "Qt for Windows built in $((SECONDS - start)) s"
fi
library_versions=$(for package in "${library_sources[@]}"; do source_version "$package"; done)
libraries_prefix=$(cache_folder libraries-windows "$(echo $library_versions)" \
    "${library_options[@]}")
if [[ ! -d $libraries_prefix ]]; then
    echo "Building zstd, liblzma and libFLAC for Windows into $libraries_prefix (once)"
    start=$SECONDS
    build_libraries "$libraries_prefix"
    echo "Libraries for Windows built in $((SECONDS - start)) s"
fi

# The program and its tests, against that Qt, with every warning an error.
# A new Qt or new libraries configure afresh: pkg-config's answers are cached.
start=$SECONDS
prefixes="$qt_prefix;$libraries_prefix"
if [[ -f $build/CMakeCache.txt && $(cat "$build/prefixes.txt" 2>/dev/null) != "$prefixes" ]]; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
mkdir -p "$build"
echo "$prefixes" >"$build/prefixes.txt"
# -O2 as on Linux: GCC 12 warns falsely of std::string at -O3 (its bug 105651).
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_PREFIX_PATH="$prefixes" -DQT_HOST_PATH=/usr -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    >/dev/null
cmake --build "$build" --parallel "$jobs"
echo "Program and tests built for Windows in $((SECONDS - start)) s"

if [[ $run_tests == 1 ]]; then
    start=$SECONDS
    # What the Linux peers make, for the Windows build's readers.
    tests/peer_images.sh "$build/peer-images"
    (cd "$build" && ORBEK_PEER_IMAGES=$build/peer-images ctest --output-on-failure --parallel "$jobs")
    echo "Tests under Wine passed in $((SECONDS - start)) s"
fi

# The zip and the installer, named with the project's version.
rm -rf "$build/packages"
(cd "$build" && cpack -B "$build/packages" >/dev/null)
package_name=
for package in "$build"/packages/*.zip "$build"/packages/*.exe; do
    mv -f "$package" "$build/"
    package_name=$(basename "${package%.*}")
    echo "Made $build/$(basename "$package")"
done

# The zip's program and the installer under Wine on a virtual display.
if [[ $run_tests == 1 ]]; then
    tests/windows_package.sh "$build/$package_name.zip" "$build/$package_name.exe" \
        "$build/screenshots"
fi
