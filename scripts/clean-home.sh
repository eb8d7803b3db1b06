#!/bin/sh
# Runs a command as a user whose home is an empty temporary folder: HOME and the XDG folders lie
# inside it and Tessaly's own variables are unset, so nothing the command does can read the
# user's registry, settings or installed programs. Where a mount namespace can be made, the real
# home is covered by an overlay for the command's run, and anything written into it is named and
# fails the run; elsewhere the real home is compared before and after.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
real_home=${HOME:-}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-home.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
home="$scratch/home"
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/Documents" "$home/.runtime" \
    "$scratch/upper" "$scratch/work" "$scratch/keep"
chmod 700 "$home/.runtime"
# Tests that drop to an unprivileged user must still reach their scratch folders.
chmod 755 "$scratch"

set -- env -u TESSALY_REGISTRY_DIR -u FENNIMO_HOME -u TESSALY_PROMPT_LOG \
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/.runtime" "$@"

# The real home is watched only when it is a folder other than the new one.
if [ -z "$real_home" ] || [ ! -d "$real_home" ] || [ "$(cd "$real_home" && pwd)" = / ]; then
    "$@"
    exit $?
fi
real_home=$(cd "$real_home" && pwd)

if [ "$(id -u)" -eq 0 ]; then
    flags="-m"
else
    flags="-rm"
fi
status=0
# The overlay takes every write to the real home into <scratch>/upper. When this checkout lies
# inside the real home it is mounted back over the overlay, so the build folder stays writable.
if unshare $flags sh -c 'mount -t overlay overlay -o "lowerdir=$1,upperdir=$2/upper,workdir=$2/work" "$1"' \
        probe "$real_home" "$scratch" 2>/dev/null; then
    rm -rf "$scratch/upper" "$scratch/work"
    mkdir -p "$scratch/upper" "$scratch/work"
    unshare $flags sh -c '
        set -e
        real_home=$1 scratch=$2 root=$3
        shift 3
        case "$root/" in
            "$real_home"/*) mount --bind "$root" "$scratch/keep" ;;
        esac
        mount -t overlay overlay -o "lowerdir=$real_home,upperdir=$scratch/upper,workdir=$scratch/work" "$real_home"
        case "$root/" in
            "$real_home"/*) mount --bind "$scratch/keep" "$root" ;;
        esac
        exec "$@"
    ' clean-home "$real_home" "$scratch" "$root" "$@" || status=$?
    written=$(cd "$scratch/upper" && find . -mindepth 1 \( -type f -o -type c -o -type l \) | sed 's|^\.|'"$real_home"'|' | head -n 20)
else
    stamp="$scratch/stamp"
    : >"$stamp"
    sleep 1
    "$@" || status=$?
    written=$(find "$real_home" -xdev -path "$scratch" -prune -o -newer "$stamp" \( -type f -o -type l \) -print 2>/dev/null | head -n 20)
fi
if [ -n "$written" ]; then
    echo "error: the run wrote into the real home $real_home (tests must use their own folders):" >&2
    printf '%s\n' "$written" | sed 's/^/  /' >&2
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
