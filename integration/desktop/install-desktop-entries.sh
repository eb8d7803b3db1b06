#!/bin/sh
# Copies Tessaly's desktop entries from the home folder into your own desktop folders
# (the XDG data home, ~/.local/share unless XDG_DATA_HOME says otherwise), so that the file
# managers offer "Open Tessaly..." and "Check into Quillet". Run it yourself when you want them.
set -eu
home=$(cd "$(dirname "$0")/.." && pwd)
source=$home/share
data=${XDG_DATA_HOME:-}
case $data in
    /*) ;;
    *) data=$HOME/.local/share ;;
esac
if [ ! -f "$source/applications/tessaly-stowlet.desktop" ]; then
    echo "error: no desktop entries in $source; install Tessaly first" >&2
    exit 1
fi
mkdir -p "$data/applications" "$data/kio/servicemenus" "$data/kservices5/ServiceMenus" "$data/nautilus/scripts"
cp "$source/applications/tessaly-stowlet.desktop" "$data/applications/"
cp -p "$source/kio/servicemenus/tessaly-servicemenu.desktop" "$data/kio/servicemenus/"
# Older Dolphin versions read service menus from kservices5.
cp -p "$source/kio/servicemenus/tessaly-servicemenu.desktop" "$data/kservices5/ServiceMenus/"
cp -p "$source/nautilus/scripts/Open Tessaly..." "$source/nautilus/scripts/Check into Quillet" "$data/nautilus/scripts/"
if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database "$data/applications" 2>/dev/null || true
fi
echo "Desktop entries copied into $data"
