#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need,
# but only those that are missing. Uses apt-get as root, through sudo otherwise.
# Usage: deps.sh [windows]   (windows: those of the Windows build instead)
set -euo pipefail

packages=(
    # build; nasm assembles the probe boot sector
    build-essential cmake ninja-build file nasm
    qt6-base-dev qt6-base-dev-tools
    # the compressed clusters of qcow2 images: deflate (zlib) and zstd, found
    # by CMake and pkg-config
    zlib1g-dev libzstd-dev pkg-config
    # the hunks of CHD files: LZMA (liblzma) and FLAC (libFLAC)
    liblzma-dev libflac-dev
    # German texts of Qt's own buttons and menus; the fonts the forms are fitted to
    qt6-translations-l10n fonts-liberation fonts-dejavu-core
    # a virtual display with a window manager, its screenshots, a private session bus
    xvfb xauth x11-utils xdotool openbox imagemagick dbus
    # what a screen reader sees: the accessibility bus and its Python client
    at-spi2-core python3-pyatspi
    # checks of the install and the Debian package
    desktop-file-utils appstream dpkg-dev lintian
    # fuzzers, benchmarks and their instruction counts
    clang libclang-rt-14-dev libbenchmark-dev valgrind
    # the source format that CI checks
    clang-format
    # the shell's completion, which the installed completion of the commands is tested in
    bash-completion
    # peers whose disk images the tests read and check, and who read what the
    # program writes: qemu-img, fdisk, sfdisk, mkfs.fat, mtools; parted's own
    # geometry for files, mkntfs (ntfs-3g) and mkfs.exfat (exfatprogs) for the
    # boot sectors in partitions, losetup (mount) for devices of 4096-byte sectors;
    # fsck.fat (dosfstools), ntfsfix and ntfsinfo (ntfs-3g), mtools' mdir/mcopy
    # and cmp (diffutils) read back the copies the program mends
    qemu-utils fdisk dosfstools mtools parted ntfs-3g exfatprogs mount diffutils
    # the access control lists and extended attributes a replaced file keeps
    # (setfacl/getfacl, setfattr/getfattr), the capabilities it does not
    # (setcap/getcap); setpriv (util-linux) runs the program as another user
    acl attr libcap2-bin util-linux
    # emulators that run the lines the program writes for them and say what
    # they took: QEMU, Bochs (its BIOS, its terminal display and the VGA ROM
    # a fresh install may leave out), DOSBox, MAME's chdman
    qemu-system-x86 bochs bochsbios bochs-term vgabios dosbox mame-tools
    # containers the reader recognises: ISO 9660 images (genisoimage); CHD
    # comes from mame-tools above
    genisoimage
)
if [[ ${1:-} == windows ]]; then
    packages=(
        # the cross compiler (posix threads, as Qt needs) and its resource compiler
        g++-mingw-w64-x86-64-posix mingw-w64-tools
        # the probe boot sector, assembled on the build machine
        nasm
        # Qt's and the compression libraries' sources from Debian, Qt's host
        # tools (moc, uic, rcc) for the cross build; zlib for Windows as it is
        dpkg-dev qt6-base-dev qt6-base-dev-tools cmake ninja-build pkg-config
        libz-mingw-w64-dev
        # the tests and the program under Wine on a virtual display
        wine64 xvfb xauth x11-utils xdotool imagemagick
        # the installer (cpack makes the zip itself), and unzipping it for the check
        nsis unzip
    )
fi

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
