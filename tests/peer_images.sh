#!/usr/bin/env bash
# Images the Linux peers make, handed to the Windows build's tests: an
# MBR-partitioned disk of 1024/16/63 (sfdisk, a size VHD holds exactly) in every container qemu-img and
# chdman write (qcow2 deflate- and zstd-compressed too, CHD with its LZMA,
# deflate, Huffman and FLAC hunks), and a manifest of each file with the
# disk's size. tst_platform reads them, under Wine as on Linux.
# Usage: peer_images.sh FOLDER
set -euo pipefail
folder=$1
rm -rf "$folder"
mkdir -p "$folder"
cd "$folder"
bytes=$((1024 * 16 * 63 * 512))
truncate -s "$bytes" disk.img
printf 'label: dos\n,,6\n' | sfdisk --quiet disk.img
convert() { qemu-img convert -f raw disk.img "$@"; }
convert -O vpc dynamic.vhd
convert -O vpc -o subformat=fixed fixed.vhd
convert -O qcow2 plain.qcow2
convert -O qcow2 -c deflate.qcow2
convert -O qcow2 -c -o compression_type=zstd zstd.qcow2
convert -O vmdk disk.vmdk
convert -O vdi disk.vdi
convert -O vhdx disk.vhdx
convert -O qed disk.qed
chdman createhd -i disk.img -o disk.chd -chs 1024,16,63 >/dev/null 2>&1
for file in disk.img dynamic.vhd fixed.vhd plain.qcow2 deflate.qcow2 zstd.qcow2 disk.vmdk disk.vdi \
    disk.vhdx disk.qed disk.chd; do
    printf '%s\t%s\n' "$file" "$bytes"
done >manifest.txt
