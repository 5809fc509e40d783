#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan and UBSan on) into BUILD and runs each for
# SECONDS on its committed seed corpus fuzz/corpus/<target>. New inputs go to
# BUILD/fuzz/work/<target>, crashes to BUILD/fuzz/artifacts; the committed corpus is only
# read. Without clang or its fuzzer runtime it says so and skips. A crash input copied into
# fuzz/crashes/<target>/ is replayed by the test suite from then on, with the corpus.
#   fuzz/run.sh [BUILD] [SECONDS] [TARGET...]
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-15}
shift $(( $# > 2 ? 2 : $# ))
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(line_input_fuzz listing_fuzz config_fuzz ansi_fuzz key_decoder_fuzz dos_names_fuzz
                                   dos_names_changes_fuzz zip_format_fuzz zip_end_record_fuzz zip_contents_fuzz
                                   archive_check_fuzz description_fuzz)

cxx=${FUZZ_CXX:-$(command -v clang++ || command -v clang++-14 || true)}
if [ -z "$cxx" ]; then
  echo "fuzz: clang++ not found, fuzzing skipped (scripts/install-deps.sh installs clang and its runtime)"
  exit 0
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' > "$probe/p.cpp"
if ! "$cxx" -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
  echo "fuzz: $cxx cannot link libFuzzer with ASan and UBSan (clang's runtime libclang-rt-dev missing?), fuzzing skipped"
  exit 0
fi

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DMARSHLIGHT_FUZZ=ON -DBUILD_TESTING=OFF \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build "$build" --target "${targets[@]}" -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" >"$build/fuzz-build.log" 2>&1 || {
  grep -E -A3 "error" "$build/fuzz-build.log" | head -40
  echo "fuzz: the clang build of the fuzz targets failed (log: $build/fuzz-build.log)"; exit 1; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
# Absolute paths: a target may change the process's working directory.
root=$(pwd)
case "$build" in /*) ;; *) build="$root/$build" ;; esac
for t in "${targets[@]}"; do
  work="$build/fuzz/work/$t"
  artifacts="$build/fuzz/artifacts"
  mkdir -p "$work" "$artifacts" "fuzz/corpus/$t"
  log="$build/fuzz/$t.log"
  "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
      -print_final_stats=1 -artifact_prefix="$artifacts/$t-" "$work" "$root/fuzz/corpus/$t" >"$log" 2>&1
  rc=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  cover=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
  if [ $rc -eq 0 ]; then
    echo "fuzz: $t: ok, ${seconds}s, $runs runs, ${cover:-cov: ?}"
  else
    echo "fuzz: $t: FAILED (exit $rc); log $log, input in $artifacts/ (copy it into fuzz/crashes/$t/ to replay it in make test)"
    grep -E 'ERROR|invariant|SUMMARY|runtime error' "$log" | head -20
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: failures in ${failed[*]}"
  exit 1
fi
