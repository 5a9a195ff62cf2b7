#!/usr/bin/env bash
# A long fuzzing campaign: EXECUTIONS runs of each fuzzer (default 10 million) on an optimised
# build with UndefinedBehaviorSanitizer only (build-fuzz), several times faster than the
# AddressSanitizer one; the corpus each grows is kept in build-fuzz/fuzz-corpus and then replayed,
# input by input, on the AddressSanitizer build (build-asan, made by scripts/sanitizzatori.sh), so
# a memory fault the fast build cannot see is still found. A crash leaves its input in
# build-fuzz/fuzz-crash and fails the run.   Usage: scripts/fuzz-lungo.sh [EXECUTIONS] [FUZZER...]
set -euo pipefail
cd "$(dirname "$0")/.."
esecuzioni="${1:-10000000}"
shift || true
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DZT_FUZZERS=ON -DZT_SANITIZE=undefined >/dev/null
cmake --build build-fuzz
source scripts/fuzz-comune.sh
elenca_fuzzer build-fuzz/bin "$@"
mkdir -p build-fuzz/fuzz-crash
esito=0
for f in "${fuzzer[@]}"; do
  nome="${f#fuzz_}"
  lavoro="build-fuzz/fuzz-corpus/$nome"
  mkdir -p "$lavoro"
  log="build-fuzz/fuzz-$nome.log"
  stato=ok
  # The .reg text names each key by its whole path, so the round trip of a key n levels deep
  # grows with n squared: its inputs are kept to 1 KB, or a long campaign would take hours.
  lunghezza=4096
  [ "$nome" != registro ] || lunghezza=1024
  if ! "build-fuzz/bin/$f" -runs="$esecuzioni" -print_final_stats=1 -max_len=$lunghezza -timeout=25 \
      -artifact_prefix="build-fuzz/fuzz-crash/$nome-" "$lavoro" "fuzz/corpus/$nome" >"$log" 2>&1; then
    stato=CRASH
  elif ! "build-asan/bin/$f" -runs=0 -timeout=25 -artifact_prefix="build-fuzz/fuzz-crash/$nome-asan-" \
      "$lavoro" >"build-fuzz/fuzz-$nome-asan.log" 2>&1; then
    stato=CRASH-ASAN
    log="build-fuzz/fuzz-$nome-asan.log"
  fi
  [ "$stato" = ok ] || { esito=1; tail -40 "$log" >&2; }
  fatte=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/fuzz-$nome.log" | grep -o '[0-9]*$' || echo 0)
  voci=$(ls "$lavoro" | wc -l)
  printf '%-10s %-10s %12s esecuzioni, %6s ingressi ripassati con AddressSanitizer\n' "$nome" "$stato" "$fatte" "$voci"
done
exit $esito
