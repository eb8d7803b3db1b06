#!/bin/sh
# The test command's clean home: the command sees an empty home of its own and none of Tessaly's
# variables, and anything it writes into the real home is named and fails the run.
set -u
root=$1
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
real="$fixture/real home"
mkdir -p "$real/.config/tessaly/registry"
echo kept >"$real/settings"
failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

seen=$(HOME="$real" FENNIMO_HOME=/somewhere TESSALY_REGISTRY_DIR=/registry TESSALY_PROMPT_LOG=/log \
    sh "$root/scripts/clean-home.sh" sh -c \
    'printf "%s|%s|%s|%s|%s|" "$HOME" "${FENNIMO_HOME-unset}" "${TESSALY_REGISTRY_DIR-unset}" "${TESSALY_PROMPT_LOG-unset}" "$XDG_CONFIG_HOME"; ls -A "$XDG_CONFIG_HOME" | wc -l') ||
    fail "a command that writes nothing failed"
home=${seen%%|*}
[ "$home" != "$real" ] || fail "the command saw the real home: $seen"
case "$seen" in
    *"|unset|unset|unset|$home/.config|0") ;;
    *) fail "the command saw: $seen" ;;
esac

if HOME="$real" sh "$root/scripts/clean-home.sh" sh -c 'echo new >"$1/new file"; echo more >>"$1/settings"' \
    write "$real" 2>"$fixture/err"; then
    fail "writing into the real home passed"
fi
grep -q "$real/new file" "$fixture/err" || fail "the new file is not named: $(cat "$fixture/err")"
grep -q "$real/settings" "$fixture/err" || fail "the changed file is not named: $(cat "$fixture/err")"

# A failing command still fails, and its own status comes back.
HOME="$real" sh "$root/scripts/clean-home.sh" sh -c 'exit 3'
[ $? -eq 3 ] || fail "the command's status was not kept"
[ "$failed" -eq 0 ] && echo "clean home: all checks passed"
exit "$failed"
