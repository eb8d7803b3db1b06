#!/bin/sh
# Installs what is missing, builds with warnings as errors, and runs every test inside a private
# network namespace, as a user whose home is an empty temporary folder (a test that reads or
# writes the real home fails the run); then the sanitizer build runs the Qt-free core tests once
# more and every fuzz target briefly.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
sh "$root/scripts/install-deps.sh"
sh "$root/scripts/build.sh" --werror
jobs=$(nproc 2>/dev/null || echo 2)
QT_QPA_PLATFORM=offscreen
export QT_QPA_PLATFORM
sh "$root/scripts/clean-home.sh" sh "$root/scripts/netns.sh" \
    ctest --test-dir "$root/build" --output-on-failure --timeout 300 -j "$jobs"
exec sh "$root/scripts/clean-home.sh" sh "$root/scripts/netns.sh" sh "$root/scripts/fuzz.sh"
