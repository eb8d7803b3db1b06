#!/bin/sh
# Configures and builds Tessaly into <repo>/build.
#   sh scripts/build.sh            a build as a user makes it: warnings are shown, not fatal
#   sh scripts/build.sh --werror   the same build, refused when the programs, libraries or plug-ins
#                                  hold a warning (the test command and CI)
# Both compile with the same flags, so neither recompiles what the other built.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" -j "$jobs"
if [ "${1:-}" = "--werror" ]; then
    sh "$root/scripts/check-warnings.sh" "$root/build"
fi
