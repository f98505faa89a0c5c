#!/usr/bin/env bash
# Images the Linux peers make, handed to the Windows build's tests: an
# MBR-partitioned disk of 1024/16/63 (sfdisk) as raw, VHD and qcow2 files
# (qemu-img, deflate- and zstd-compressed too), and a manifest naming them.
# tst_platform reads them under Wine.
# Usage: peer_images.sh FOLDER
set -euo pipefail
folder=$1
rm -rf "$folder"
mkdir -p "$folder"
cd "$folder"
truncate -s $((1024 * 16 * 63 * 512)) disk.img
printf 'label: dos\n,,6\n' | sfdisk --quiet disk.img
convert() { qemu-img convert -f raw disk.img "$@"; }
convert -O vpc dynamic.vhd
convert -O vpc -o subformat=fixed fixed.vhd
convert -O qcow2 plain.qcow2
convert -O qcow2 -c deflate.qcow2
convert -O qcow2 -c -o compression_type=zstd zstd.qcow2
printf '%s\n' disk.img dynamic.vhd fixed.vhd plain.qcow2 deflate.qcow2 zstd.qcow2 >manifest.txt
