#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/installa-dipendenze.sh
bash scripts/compila.sh
cd build
ctest --output-on-failure --timeout 600 "$@"
