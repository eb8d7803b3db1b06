#!/bin/sh
# Runs every benchmark (or those named: bench.sh bench_transfer ...) inside a private network
# namespace and ends with one table of all their rows: operation | ours | peer | ratio (ours' median
# time over the peer's; below 1, ours is faster). The benchmarks that need several hosts make their
# own namespaces inside that one.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
rows=$(mktemp)
trap 'rm -f "$rows"' EXIT INT TERM
status=0
if [ $# -eq 0 ]; then
    set -- "$build"/bench/bench_*
else
    for name; do
        shift
        set -- "$@" "$build/bench/$name"
    done
fi
for b; do
    if [ ! -x "$b" ] || [ -d "$b" ]; then
        echo "FAILED: $(basename "$b") is not built"
        status=1
        continue
    fi
    echo "== $(basename "$b")"
    out=$(mktemp)
    if ! sh "$root/scripts/netns.sh" "$b" >"$out" 2>&1; then
        echo "FAILED: $(basename "$b")"
        status=1
    fi
    grep -v '^TABLE	' "$out" || true
    grep '^TABLE	' "$out" >>"$rows" || true
    rm -f "$out"
done
echo
echo "| operation | ours | peer | ratio |"
echo "|---|---|---|---|"
grep '^TABLE	' "$rows" | awk -F '\t' '{ printf "| %s | %s | %s: %s | %s |\n", $2, $3, $4, $5, $6 }'
exit "$status"
