#!/bin/sh
# Runs a command inside a private network namespace that holds only the loopback interface,
# so that nothing it sends (Quillet broadcasts its presence at start) can leave this machine.
set -eu

# Already inside: the mark is trusted only while loopback is still the one interface.
if [ "${TESSALY_NETNS:-}" = "1" ]; then
    if ip -o link show | grep -v ": lo:" | grep -q .; then
        echo "error: TESSALY_NETNS is set, but this is no private network namespace" >&2
        exit 1
    fi
    exec "$@"
fi

here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" -eq 0 ]; then
    flags="-n"
else
    flags="-rn"
fi
if ! unshare $flags true 2>/dev/null; then
    echo "error: cannot create a private network namespace (unshare $flags failed);" >&2
    echo "       refusing to run outside one. Run as root or enable unprivileged user namespaces." >&2
    exit 1
fi
exec unshare $flags sh -c '
    set -e
    ip link set lo up
    if ip -o link show | grep -v ": lo:" | grep -q .; then
        echo "error: the private network namespace has interfaces other than loopback" >&2
        exit 1
    fi
    TESSALY_NETNS=1 exec "$@"
' netns "$@"
