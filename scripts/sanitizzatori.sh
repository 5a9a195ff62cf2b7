#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (clang) into build-asan,
# together with the fuzzers, and runs the tests there. The Chromium tests, slow and mostly Chromium's
# own work, and the package test are left to the normal build. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DZT_FUZZERS=ON >/dev/null
cmake --build build-asan
# The fuzzers' link lists too say what they include.
python3 scripts/verifica-dipendenze.py --build build-asan
# Every finding ends the test that meets it; leaks of Qt's and the system's own libraries are
# theirs, listed in the suppressions file.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
cd build-asan
ctest --output-on-failure --timeout 900 -LE "chromium|x11|gui|pacchetto" "$@"
# The window tests (offscreen and on Xvfb). Qt's X11 start-up goes through libxkbcommon-x11, which
# reads its atom names with strndup over buffers that are not NUL-terminated: legal, but the
# strict string checks take it for an overflow, so they are off for these tests only.
ASAN_OPTIONS="${ASAN_OPTIONS//strict_string_checks=1:/}" \
  ctest --output-on-failure --timeout 900 -L "x11|gui" -LE "chromium|pacchetto" "$@"
