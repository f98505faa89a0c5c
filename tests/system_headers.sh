#!/usr/bin/env bash
# Only the implementations for one system, image/platform/*_posix.cpp and
# image/platform/*_windows.cpp, talk to the operating system: no other file of calc/,
# cli/, image/ or ui/ includes a header that is not Qt's, the C++ library's, a
# library's the build links, or ours. The one exception is the program's start
# on Linux (ui/program/program_files.cpp), which runs before any of Qt is loaded.
# Usage: system_headers.sh SOURCE_FOLDER
set -euo pipefail
cd "$1"
platform_room='^image/platform/[a-z_]+_(posix|windows)\.cpp$'
program_start='^ui/program/program_files\.cpp$'
# Libraries the readers link (compression), not the system.
libraries='^(zlib\.h|zstd\.h|lzma\.h|FLAC/[a-z_]+\.h)$'

# Ours: headers, tables of rows (.def), those generated from .h.in files and
# Qt Designer's forms.
ours=$( (find calc cli image ui \( -name '*.h' -o -name '*.def' \) -printf '%f\n'
         find calc cli image ui -name '*.h.in' -printf '%f\n' | sed 's/\.in$//'
         find calc cli image ui -name '*.ui' -printf 'ui_%f\n' | sed 's/\.ui$/.h/') | sort -u)
found=0
while IFS= read -r file; do
    [[ $file =~ $platform_room || $file =~ $program_start ]] && continue
    while IFS= read -r header; do
        name=${header:1:-1}
        case $header in
            \<Q*) continue ;;                         # Qt
            \<*) [[ $name != *.* && $name != */* ]] && continue ;; # <algorithm>, <cstdio>
        esac
        grep -qxF "$(basename "$name")" <<<"$ours" && continue
        [[ $name =~ $libraries ]] && continue
        echo "$file includes $header: system calls belong in image/platform/*_posix.cpp and image/platform/*_windows.cpp"
        found=1
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*\([<"][^>"]*[>"]\).*/\1/p' "$file")
done < <(find calc cli image ui -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.in' \) | sort)
[[ $found == 0 ]] && echo "No file outside image/platform/*_posix.cpp and image/platform/*_windows.cpp includes a system header"
exit "$found"
