#!/usr/bin/env bash
# Runs every fuzzer of build-asan (made by scripts/sanitizzatori.sh) for SECONDS each (default 30),
# starting from the seeds in fuzz/corpus; new inputs go to a work corpus in build-asan, never into
# the repository. Prints the executions of each; a crash leaves its input in build-asan/fuzz-crash
# and fails the run.   Usage: scripts/fuzz.sh [SECONDS] [FUZZER...]
set -euo pipefail
cd "$(dirname "$0")/.."
secondi="${1:-30}"
shift || true
bin=build-asan/bin
source scripts/fuzz-comune.sh
elenca_fuzzer "$bin" "$@"
mkdir -p build-asan/fuzz-crash
esito=0
for f in "${fuzzer[@]}"; do
  nome="${f#fuzz_}"
  lavoro="build-asan/fuzz-corpus/$nome"
  mkdir -p "$lavoro"
  log="build-asan/fuzz-$nome.log"
  if "$bin/$f" -max_total_time="$secondi" -print_final_stats=1 -max_len=4096 -timeout=10 \
      -artifact_prefix="build-asan/fuzz-crash/$nome-" "$lavoro" "fuzz/corpus/$nome" >"$log" 2>&1; then
    stato=ok
  else
    stato=CRASH
    esito=1
    tail -40 "$log" >&2
  fi
  esecuzioni=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  printf '%-10s %-6s %12s esecuzioni in %s s\n' "$nome" "$stato" "$esecuzioni" "$secondi"
done
exit $esito
