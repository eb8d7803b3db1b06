#!/bin/sh
# Builds the Qt-free core, its tests and the fuzz targets with clang, AddressSanitizer and UBSan
# into <repo>/build-fuzz, runs the core tests once and then every fuzz target for a bounded time
# (FUZZ_SECONDS each, 30 by default), as many at once as there are cores. Each target starts from
# the seeds its own program writes and from the inputs kept in fuzz/regressions/<target>/.
# A sanitizer report or a broken property fails the run, and the input is printed as hex.
#   FUZZ_SECONDS=600 sh scripts/fuzz.sh       a longer run by hand (make fuzz)
#   FUZZ_TARGETS="store xcfg" sh scripts/fuzz.sh   only some targets
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds="${FUZZ_SECONDS:-30}"
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_FUZZ=ON -DTESSALY_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build "$build" -j "$jobs" --target fuzz_targets core_tests

ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export ASAN_OPTIONS UBSAN_OPTIONS

# The targets work in folders of their own under a scratch folder, in memory when there is room.
scratch=$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/tessaly-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
# Like /tmp: tests that drop to an unprivileged user must still reach their folders in it.
chmod 1777 "$scratch"
TMPDIR="$scratch"
export TMPDIR

echo "== core tests with AddressSanitizer and UBSan"
failed=0
while read -r program; do
    [ -n "$program" ] || continue
    if ! "$program" --gtest_brief=1 </dev/null >"$scratch/test.log" 2>&1; then
        cat "$scratch/test.log"
        echo "FAILED: $program"
        failed=1
    else
        echo "passed: $(basename "$program")"
    fi
done <"$build/core-tests.txt"
[ "$failed" -eq 0 ] || exit 1

# Runs one target; its summary goes to <scratch>/<name>.result.
run_target() {
    name=$1 program=$2 max_len=$3
    corpus="$build/corpus/$name"
    seeds="$build/seeds/$name"
    findings="$build/findings/$name"
    log="$scratch/$name.log"
    mkdir -p "$corpus" "$findings" "$build/seeds"
    rm -rf "$seeds"
    "$program" -write_seeds="$seeds" >"$log" 2>&1 || { echo "FAILED: $name: writing its seeds" >"$scratch/$name.result"; cat "$log" >>"$scratch/$name.result"; return; }
    regressions="$root/fuzz/regressions/$name"
    [ -d "$regressions" ] || regressions=""
    if "$program" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$seeds" $regressions >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
        echo "$name: ${runs:-?} runs in $seconds s, no finding" >"$scratch/$name.result"
    else
        {
            echo "FAILED: $name found a fault"
            grep -E '^(fuzz: |==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" || tail -n 40 "$log"
            for input in "$findings"/*; do
                [ -f "$input" ] || continue
                echo "input $(basename "$input") ($(wc -c <"$input") bytes) as hex:"
                od -An -tx1 -v "$input"
            done
        } >"$scratch/$name.result"
        cp "$log" "$findings/log.txt"
    fi
}

echo "== fuzz targets, $seconds s each"
running=0
while read -r name program max_len; do
    [ -n "$name" ] || continue
    if [ -n "${FUZZ_TARGETS:-}" ]; then
        case " $FUZZ_TARGETS " in *" $name "*) ;; *) continue ;; esac
    fi
    rm -rf "$build/findings/$name"
    run_target "$name" "$program" "$max_len" </dev/null &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait
        running=0
    fi
done <"$build/fuzz-targets.txt"
wait

for result in "$scratch"/*.result; do
    [ -f "$result" ] || continue
    cat "$result"
    if grep -q '^FAILED' "$result"; then
        failed=1
    fi
done
exit "$failed"
