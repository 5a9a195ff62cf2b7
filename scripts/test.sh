#!/usr/bin/env bash
# Installs what is needed, checks the format, builds, checks that the CMake graph says what the
# code includes, builds the programs alone (no tests), and runs every test; then the tests but
# the Chromium and package ones again under AddressSanitizer and UndefinedBehaviorSanitizer, and
# each fuzzer for 30 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/installa-dipendenze.sh
# Unformatted code fails the tests before anything is built.
bash scripts/formato.sh
bash scripts/compila.sh
python3 scripts/verifica-dipendenze.py --build build
# The programs and the benchmarks that need no test helper, without the tests (build-sole): a
# shipped program must not need anything from tests/.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-sole -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build build-sole
(cd build && ctest --output-on-failure --timeout 600 "$@")
bash scripts/sanitizzatori.sh
bash scripts/fuzz.sh 30
