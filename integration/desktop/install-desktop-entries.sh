#!/bin/sh
# Writes Tessaly's desktop entries and icons into your own desktop folders (the XDG data home,
# ~/.local/share unless XDG_DATA_HOME says otherwise), for the home folder this script lies in,
# so that the application menu offers Quillet and the file managers offer "Open Tessaly..." and
# "Check into Quillet". Run it yourself when you want them, and again after moving the home folder.
# No entry claims a file type: what opens a file by default stays as it was.
set -eu
home=$(cd "$(dirname "$0")/.." && pwd)
data=${XDG_DATA_HOME:-}
case $data in
    /*) ;;
    *) data=$HOME/.local/share ;;
esac
icons=$home/share/icons/hicolor
if [ ! -f "$home/bin/write-desktop-entries.sh" ] || [ ! -d "$icons" ]; then
    echo "error: $home holds no desktop entries to install; install Tessaly first" >&2
    exit 1
fi
"$home/bin/write-desktop-entries.sh" "$home" "$data"
# Older Dolphin versions read service menus from kservices5.
mkdir -p "$data/kservices5/ServiceMenus"
cp -p "$data/kio/servicemenus/tessaly-servicemenu.desktop" "$data/kservices5/ServiceMenus/"
mkdir -p "$data/icons"
cp -R "$icons" "$data/icons/"
# Icon themes notice new icons by the theme folder's time.
touch "$data/icons/hicolor"
if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database "$data/applications" 2>/dev/null || true
fi
echo "Desktop entries written into $data for $home"
