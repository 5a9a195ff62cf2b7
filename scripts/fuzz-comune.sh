# Sourced by fuzz.sh and fuzz-lungo.sh: what both need before running fuzzers.

# A fault stops the fuzzer at once, with its stack, so its input is kept.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

[ -x build-asan/bin/fuzz_ini ] || {
  echo "fuzzer mancanti: eseguire prima scripts/sanitizzatori.sh" >&2
  exit 1
}

# elenca_fuzzer CARTELLA [FUZZER...]: the fuzzers named, or every fuzzer in CARTELLA; into $fuzzer.
elenca_fuzzer() {
  local cartella="$1"
  shift
  fuzzer=("$@")
  [ ${#fuzzer[@]} -gt 0 ] || fuzzer=($(cd "$cartella" && ls fuzz_* | sort))
}
