#!/usr/bin/env bash
# The folders keep their direction: calc/ <- image/ <- cli/ <- ui/, and inside
# image/ its rooms from the bottom: platform/ (the system calls), the byte
# sources and findings, containers/, tables/, the inspection, writing/,
# reports/ (the German texts). A file includes its own room's headers and the
# rooms' below it; ui/ reaches the system calls only through cli/'s console.
# Usage: include_direction.sh SOURCE_FOLDER
set -euo pipefail
cd "$1"
rooms=(calc platform sources containers tables inspection writing reports cli ui)

# The room of a file of ours, by its path.
room_of() {
    case $1 in
        calc/*) echo calc ;;
        image/platform/safe_file_*) echo writing ;; # image/writing/safe_file.h's system calls
        image/platform/*) echo platform ;;
        image/byte_source.* | image/bytes.h | image/checked.h | image/finding* | image/work_budget.*)
            echo sources ;;
        image/containers/*) echo containers ;;
        image/tables/*) echo tables ;;
        image/writing/*) echo writing ;;
        image/reports/*) echo reports ;;
        image/*) echo inspection ;;
        cli/*) echo cli ;;
        ui/*) echo ui ;;
    esac
}

height() {
    local i
    for i in "${!rooms[@]}"; do
        [[ ${rooms[$i]} == "$1" ]] && echo "$i" && return
    done
}

found=0
while IFS= read -r file; do
    from=$(room_of "$file")
    while IFS= read -r header; do
        to=$(room_of "$header")
        [[ -z $to ]] && continue # a form's header (ui_main_window.h)
        if (($(height "$to") > $(height "$from"))) || [[ $from == ui && $to == platform ]]; then
            echo "$file ($from) includes $header ($to): against the direction ${rooms[*]}"
            found=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find calc cli image ui -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.in' \) | sort)
[[ $found == 0 ]] && echo "Every include of calc/, image/, cli/ and ui/ keeps the direction ${rooms[*]}"
exit "$found"
