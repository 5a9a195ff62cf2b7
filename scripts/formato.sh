#!/usr/bin/env bash
# Checks that every C++ source follows .clang-format (clang-format 14); with -i, formats them.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format-14 >/dev/null || {
    echo "clang-format-14 mancante: eseguire scripts/installa-dipendenze.sh" >&2
    exit 1
}
mapfile -t sorgenti < <(find src tools tests bench -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
if [[ "${1:-}" == "-i" ]]; then
    clang-format-14 -i "${sorgenti[@]}"
    exit 0
fi
if ! clang-format-14 --dry-run --Werror "${sorgenti[@]}"; then
    echo "File non formattati: eseguire bash scripts/formato.sh -i" >&2
    exit 1
fi
