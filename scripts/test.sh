#!/usr/bin/env bash
# Installs what is needed, checks the format, builds, and runs every test; then the tests but
# the Chromium and package ones again under AddressSanitizer and UndefinedBehaviorSanitizer, and
# each fuzzer for 30 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/installa-dipendenze.sh
# Unformatted code fails the tests before anything is built.
bash scripts/formato.sh
bash scripts/compila.sh
(cd build && ctest --output-on-failure --timeout 600 "$@")
bash scripts/sanitizzatori.sh
bash scripts/fuzz.sh 30
