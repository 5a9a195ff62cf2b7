#!/usr/bin/env bash
# Configures and builds into build/ (binaries in build/bin), optimised unless CMAKE_BUILD_TYPE says otherwise (e.g. Debug).
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths relative to the checkout, so that every clone and work tree shares the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build build
