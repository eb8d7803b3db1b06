#!/bin/sh
# Compiles one object of a shipping target and keeps what the compiler warned beside the object as
# <object>.warnings, so that a build can be refused for its warnings (scripts/check-warnings.sh)
# whichever command compiled the object, with the same flags for every build.
#   record-warnings.sh <compiler or launcher> <arguments...> -o <object> ...
object=
previous=
for argument; do
    if [ "$previous" = "-o" ]; then
        object=$argument
    fi
    previous=$argument
done
if [ -z "$object" ]; then
    exec "$@"
fi
log="$object.warnings"
rm -f "$log" "$log.new"
status=0
"$@" 2>"$log.new" || status=$?
cat "$log.new" >&2
# A failed compile leaves no object, so there is nothing to keep its messages beside.
if [ "$status" -eq 0 ] && [ -s "$log.new" ]; then
    mv "$log.new" "$log"
else
    rm -f "$log.new"
fi
exit "$status"
