#!/bin/sh
# The build's warnings: a shipping object compiled with a warning is named by the check the test
# command runs, whether or not that command compiled it; compiling again changes nothing, so the
# run command and the test command share one build; a mended warning clears it; a failing compile
# still fails; a launcher the build already uses still runs.
set -u
root=$1
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

project="$fixture/project"
mkdir -p "$project/ships" "$project/tests"
cat >"$project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(WarningsProbe CXX)
include($root/cmake/Warnings.cmake)
add_subdirectory(ships)
add_subdirectory(tests)
tessaly_record_warnings(ships)
CMAKE
echo 'add_library(ships STATIC quiet.cpp loud.cpp)' >"$project/ships/CMakeLists.txt"
echo 'add_library(probes STATIC probe.cpp)' >"$project/tests/CMakeLists.txt"
echo 'int quiet() { return 1; }' >"$project/ships/quiet.cpp"
echo 'int loud(int unused) { return 2; }' >"$project/ships/loud.cpp"
echo 'int probe(int unused) { return 3; }' >"$project/tests/probe.cpp"
build="$fixture/build"

configure() {
    cmake -S "$project" -B "$build" -DCMAKE_CXX_COMPILER_LAUNCHER=env "$@" >"$fixture/configure.log" 2>&1 ||
        { cat "$fixture/configure.log"; fail "the probe project does not configure"; }
}
compile() {
    cmake --build "$build" >"$fixture/build.log" 2>&1
}

configure
compile || { cat "$fixture/build.log"; fail "a build with warnings failed: they are to be shown, not fatal"; }
grep -q "unused parameter" "$fixture/build.log" || fail "the warning was not shown while building"
if sh "$root/scripts/check-warnings.sh" "$build" >"$fixture/check.log" 2>&1; then
    fail "the check passed a shipping object that was compiled with a warning"
fi
grep -q "loud.cpp.o" "$fixture/check.log" || fail "the check does not name the object: $(cat "$fixture/check.log")"
grep -q "unused parameter" "$fixture/check.log" || fail "the check does not repeat the warning"
if grep -q "quiet.cpp.o\|probe.cpp.o" "$fixture/check.log"; then
    fail "the check names a clean object or one that does not ship: $(cat "$fixture/check.log")"
fi

# The other command configures and builds the same folder again: nothing is recompiled, and the
# warning compiled before is still refused.
touch "$fixture/stamp"
sleep 1
configure
compile || fail "building again failed"
recompiled=$(find "$build" -name '*.o' -newer "$fixture/stamp")
[ -z "$recompiled" ] || fail "building again recompiled: $recompiled"
sh "$root/scripts/check-warnings.sh" "$build" >/dev/null 2>&1 && fail "a warning compiled by an earlier build was forgotten"

echo 'int loud(int) { return 2; }' >"$project/ships/loud.cpp"
compile || fail "the mended build failed"
sh "$root/scripts/check-warnings.sh" "$build" >"$fixture/check.log" 2>&1 ||
    fail "the check still refuses a mended build: $(cat "$fixture/check.log")"

echo 'int loud(int) { return undeclared; }' >"$project/ships/loud.cpp"
if compile; then
    fail "a compile error passed through the recorder"
fi
grep -q "undeclared" "$fixture/build.log" || fail "the compile error was not shown"

if [ "$failed" -eq 0 ]; then
    echo "warnings: all checks passed"
fi
