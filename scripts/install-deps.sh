#!/bin/sh
# Installs the Debian packages that building, running and testing Tessaly need, when they are missing.
set -eu

PACKAGES="cmake make g++ pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev \
libpoco-dev libexpat1-dev qt6-base-dev libqt6printsupport6 libqt6sql6 libqt6sql6-sqlite libgl-dev iproute2 util-linux xdg-utils \
xvfb libxcb1-dev xauth fonts-dejavu-core desktop-file-utils libglib2.0-bin clang libclang-rt-14-dev llvm-14 libsqlite3-dev sqlite3 git \
netcat-openbsd glusterfs-server glusterfs-client"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
else
    echo "error: packages are missing ($missing) and neither root nor sudo is available" >&2
    exit 1
fi
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
