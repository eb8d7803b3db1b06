#!/bin/sh
# Refuses a build whose shipping objects were compiled with warnings: prints what the compiler said
# about each (kept beside the object by cmake/record-warnings.sh) and exits 1; exits 0 when no
# object of the build holds a warning.
#   sh scripts/check-warnings.sh <build folder>
set -eu
build=${1:?usage: check-warnings.sh <build folder>}
found=$(find "$build" -name '*.o.warnings' -type f | sort)
if [ -z "$found" ]; then
    exit 0
fi
printf '%s\n' "$found" | while IFS= read -r log; do
    cat "$log" >&2
done
echo "error: warnings in the programs, libraries or plug-ins; each object stays listed until it is compiled without one:" >&2
printf '%s\n' "$found" | sed 's/\.warnings$//; s/^/  /' >&2
exit 1
