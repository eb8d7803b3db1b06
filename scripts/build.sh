#!/bin/sh
# Configures and builds Tessaly into <repo>/build.
#   sh scripts/build.sh            a build as a user makes it: warnings are shown, not fatal
#   sh scripts/build.sh --werror   warnings stop the build (the test command and CI)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
werror=OFF
if [ "${1:-}" = "--werror" ]; then
    werror=ON
fi
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_WERROR=$werror
cmake --build "$root/build" -j "$jobs"
