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
# What building and testing must leave as it is: the builder's home outside
# the cache (Wine's menu entries, a default Wine prefix, a window manager's
# files). Names only: contents change with the desktop's own use.
home_listing() {
    (cd "$HOME" && { ls -A; ls -A .cache 2>/dev/null | sed 's|^|.cache/|'
        find .config .local .wine .mono Desktop Documents -xdev 2>/dev/null || true; }) \
        | { grep -vx "${cache#"$HOME"/}" || true; } | sort
}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/orbek-prk
home_before=$(home_listing)
toolchain=$source/cmake/mingw-w64.cmake
build=$source/build-windows
mkdir -p "$cache"
export WINEDEBUG=-all
export WINEPREFIX=$cache/wine
# Wine's menu builder would write the Start menu's links as .desktop files
# into the builder's own ~/.local/share and ~/.config/menus.
export WINEDLLOVERRIDES=winemenubuilder.exe=d

qt_work=$cache/qt-work
qt_options=(
    -G Ninja -DCMAKE_BUILD_TYPE=Release
    # no path of this machine in the DLLs (__FILE__ of Qt's warnings)
    "-DCMAKE_C_FLAGS=-ffile-prefix-map=$qt_work/=" "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=$qt_work/="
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

# fetch_source PACKAGE VERSION: Debian's source package (.dsc, upstream and
# Debian tarballs), kept in the cache for the source archive; prints its folder.
sources=$cache/sources
fetch_source() {
    local folder=$sources/$1_${2//:/%}
    if [[ ! -f $folder.complete ]]; then
        rm -rf "$folder"
        mkdir -p "$folder"
        (cd "$folder" && apt-get "${apt_options[@]}" source --download-only "$1=$2" >/dev/null) \
            || { rm -rf "$folder"; return 1; }
        touch "$folder.complete"
    fi
    echo "$folder"
}

# unpack_source PACKAGE VERSION FOLDER: Debian's upstream tarball, unpacked;
# prints the tree. Debian's patches are for Linux and are not needed.
unpack_source() {
    local folder upstream=${2#*:} tarball
    fetch_source "$1" "$2" >/dev/null || return 1
    folder=$sources/$1_${2//:/%}
    tarball=$(find "$folder" -maxdepth 1 -name "$1_${upstream%-*}.orig.tar.*" ! -name '*.asc' | head -n 1)
    tar -xf "$tarball" -C "$3" || return 1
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
    local work=$qt_work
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
libraries_work=$cache/libraries-work
library_options=(
    -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF
    "-DCMAKE_C_FLAGS=-ffile-prefix-map=$libraries_work/="
    -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_TESTS=OFF
    -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF
    -DWITH_OGG=OFF -DBUILD_CXXLIBS=OFF
    # FLAC's parser keeps its stack protector: libssp is linked statically (flac.pc)
    -DWITH_STACK_PROTECTOR=ON
)
build_libraries() {
    local prefix=$1
    local work=$libraries_work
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

# What the zip ships from others, each "licence-name source-package version
# binary-package": the sources built here (binary "-"), and the Debian
# packages whose files are copied in.
binary_source() { dpkg-query -W -f='${source:Package} ${source:Version}' "$1"; }
shipped=(
    "qt qt6-base $qt_version -"
    "zstd libzstd $(source_version libzstd) -"
    "lzma xz-utils $(source_version xz-utils) -"
    "flac flac $(source_version flac) -"
    "qt-translations $(binary_source qt6-translations-l10n) qt6-translations-l10n"
    "fonts-liberation2 $(binary_source fonts-liberation2) fonts-liberation2"
    "fonts-liberation $(binary_source fonts-liberation) fonts-liberation"
    "zlib $(binary_source libz-mingw-w64-dev) libz-mingw-w64-dev"
    "winpthreads $(binary_source mingw-w64-x86-64-dev) mingw-w64-x86-64-dev"
    "mingw-runtime $(binary_source gcc-mingw-w64-x86-64-posix-runtime) gcc-mingw-w64-x86-64-posix-runtime"
)
# The source packages of what is copied in, where the archive has them (a
# partial mirror may not): those missing are named in the README with where
# Debian keeps them.
missing_sources=()
for entry in "${shipped[@]}"; do
    read -r name package version binary <<<"$entry"
    if [[ $binary != - ]] && ! fetch_source "$package" "$version" >/dev/null 2>&1; then
        missing_sources+=("$package $version")
        echo "The source of $package $version is not in the archive; the README names it." >&2
    fi
done
has_source() { [[ -f $sources/$1_${2//:/%}.complete ]]; }

# debian_copyright PACKAGE VERSION BINARY: Debian's copyright file of the
# source package built here, or of the binary package installed.
debian_copyright() {
    if [[ $3 != - ]]; then
        cat "/usr/share/doc/$3/copyright"
        return
    fi
    local tarball
    tarball=$(find "$sources/$1_${2//:/%}" -maxdepth 1 -name '*.debian.tar.*' | head -n 1)
    tar -xOf "$tarball" debian/copyright
}

# write_licences FOLDER: each shipped part's copyright as Debian states it,
# and the whole texts its pointers into /usr/share/common-licenses name, with
# the pointers turned into the files beside it (which Windows has).
write_licences() {
    local folder=$1 entry name package version binary
    rm -rf "$folder"
    mkdir -p "$folder"
    cp packaging/copyright "$folder/orbek-prk.txt"
    for entry in "${shipped[@]}"; do
        read -r name package version binary <<<"$entry"
        debian_copyright "$package" "$version" "$binary" >"$folder/$name.txt"
    done
    local text pointer target
    # The longest first: /usr/share/common-licenses/GPL begins GPL-3's pointer too.
    for pointer in $(grep -oh '/usr/share/common-licenses/[A-Za-z0-9+-]*\(\.[0-9][0-9]*\)*' \
        "$folder"/*.txt | sort -u | awk '{ print length, $0 }' | sort -rn | cut -d' ' -f2); do
        target=$(basename "$(readlink -f "$pointer")")
        cp "/usr/share/common-licenses/$target" "$folder/$target.txt"
        for text in "$folder"/*.txt; do
            sed -i "s|$pointer|licenses\\\\$target.txt|g" "$text"
        done
    done
}

# The program's tree as built: its commit, and whether tracked files differ from it.
program_commit=$(git rev-parse HEAD)
program_changed=$(git status --porcelain --untracked-files=no)

# write_readme FILE SOURCE_ARCHIVE: what a user finds in the zip, and where the source is.
write_readme() {
    local entry name package version binary
    {
        printf '%s für Windows (x64)\n\n' "$display_name"
        printf 'orbek-prk.exe startet das Programm; orbek-prk.com gibt die Befehle ohne Fenster\n'
        printf 'in der Eingabeaufforderung oder der PowerShell aus (orbek-prk.com --help).\n\n'
        printf 'Lizenzen\n\n'
        printf 'Das Programm ist freie Software unter der GNU General Public License, Version 3\n'
        printf 'oder (nach Wahl) jeder späteren (copyright.txt, licenses\\GPL-3.txt). Mitgeliefert\n'
        printf 'sind die folgenden Teile, jeder mit seinen Lizenzen im Ordner licenses (die\n'
        printf 'Datei nennt sie, wie Debian sie angibt; die ganzen Texte liegen daneben):\n\n'
        for entry in "${shipped[@]}"; do
            read -r name package version binary <<<"$entry"
            printf '  licenses\\%-22s Debian-Quellpaket %s %s\n' "$name.txt" "$package" "$version"
        done
        printf '\nQt, zstd, liblzma und libFLAC wurden aus dem Original-Archiv ihres\n'
        printf 'Quellpakets (ohne Debians Patches, die Linux gelten) für Windows übersetzt,\n'
        printf 'mit den Optionen in scripts/windows.sh des Programms; die übrigen Teile\n'
        printf 'sind Dateien aus Debians Paketen.\n\n'
        printf 'Quelltext\n\n'
        printf 'Der vollständige Quelltext liegt in %s, das mit diesem\n' "$2"
        printf 'Zip und dem Installationsprogramm veröffentlicht wird: der des Programms\n'
        printf '(Commit %s%s)\n' "$program_commit" \
            "${program_changed:+ mit Änderungen, die noch nicht eingetragen sind}"
        printf 'und die Debian-Quellpakete oben (.dsc, Original- und Debian-Archiv)'
        if [[ ${#missing_sources[@]} -eq 0 ]]; then
            printf '.\n'
        else
            printf ',\nbis auf diese, die Debian unter ihrem Namen und ihrer Version bereithält:\n'
            printf '  https://snapshot.debian.org/package/%s/%s/\n' \
                $(printf '%s\n' "${missing_sources[@]}" | sed 's/:/%3A/')
        fi
        printf '\nDie Laufzeit von GCC (libstdc++-6.dll, libgcc_s_seh-1.dll) steht unter der GPL 3\n'
        printf 'mit der GCC Runtime Library Exception (licenses\\mingw-runtime.txt); gcc-mingw-w64\n'
        printf 'übersetzt sie aus Debians gcc-12-source.\n'
    } >"$1"
}

# write_source_archive ARCHIVE: the program's tree and the source packages
# the README names, in one tar beside the zip.
write_source_archive() {
    local archive=$1 top entry name package version binary stage
    top=$(basename "$archive" .tar)
    stage=$(mktemp -d "$build/source-archive.XXXXXX")
    mkdir -p "$stage/$top/debian-sources"
    if [[ -z $program_changed ]]; then
        git archive --prefix=orbek-prk/ HEAD | tar -x -C "$stage/$top"
    else # the tracked files as they were built
        mkdir "$stage/$top/orbek-prk"
        git ls-files -z | xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' _ \
            | tar --null -T - -cf - | tar -x -C "$stage/$top/orbek-prk"
    fi
    for entry in "${shipped[@]}"; do
        read -r name package version binary <<<"$entry"
        has_source "$package" "$version" \
            && cp "$sources/${package}_${version//:/%}"/* "$stage/$top/debian-sources/"
    done
    cp "$build/shipped/README.txt" "$stage/$top/README.txt"
    tar -cf "$archive.partial" -C "$stage" --owner=0 --group=0 --numeric-owner "$top"
    mv "$archive.partial" "$archive"
    rm -rf "$stage"
}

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
# The licences before configuring: the installer's page shows the program's.
write_licences "$build/shipped/licenses"
# No path of this machine in what is shipped (__FILE__): the tree's are relative.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$source/=" \
    -DCMAKE_PREFIX_PATH="$prefixes" -DQT_HOST_PATH=/usr -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DORBEK_WINEPREFIX="$WINEPREFIX" \
    >/dev/null
# The licences, the README and the source archive's name for the zip and the installer.
package_name=$(sed -n 1p "$build/package.txt")
display_name=$(sed -n 2p "$build/package.txt")
write_readme "$build/shipped/README.txt" "$package_name-source.tar"
cmake --build "$build" --parallel "$jobs"
echo "Program and tests built for Windows in $((SECONDS - start)) s"

if [[ $run_tests == 1 ]]; then
    start=$SECONDS
    # A new Wine prefix made before the tests start in parallel: Wine's
    # programs started together in a prefix still being made fail.
    if [[ ! -f $WINEPREFIX/system.reg ]]; then
        /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
        /usr/lib/wine/wineserver -w
    fi
    # What the Linux peers make, for the Windows build's readers.
    tests/peer_images.sh "$build/peer-images"
    (cd "$build" && ORBEK_PEER_IMAGES=$build/peer-images ctest --output-on-failure --parallel "$jobs")
    echo "Tests under Wine passed in $((SECONDS - start)) s"
fi

# The zip and the installer, named with the project's version.
rm -rf "$build/packages"
(cd "$build" && cpack -B "$build/packages" >/dev/null)
for package in "$build"/packages/*.zip "$build"/packages/*.exe; do
    mv -f "$package" "$build/"
    echo "Made $build/$(basename "$package")"
done
write_source_archive "$build/$package_name-source.tar"
echo "Made $build/$package_name-source.tar"

# The zip's program and the installer under Wine on a virtual display.
if [[ $run_tests == 1 ]]; then
    tests/windows_package.sh "$build/$package_name.zip" "$build/$package_name.exe" \
        "$build/screenshots" "$build/$package_name-source.tar" "$build/bin/tst_fonts.exe"
fi

changed=$(diff <(echo "$home_before") <(home_listing) || true)
if [[ -n $changed ]]; then
    printf 'Changed in %s outside the cache:\n%s\n' "$HOME" "$changed" >&2
    exit 1
fi
echo "Nothing changed in $HOME outside the cache"
