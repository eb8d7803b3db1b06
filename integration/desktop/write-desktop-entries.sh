#!/bin/sh
# Writes the desktop entries that bring "Open Tessaly..." and "Check into Quillet" to the desktop's
# file managers, for the home folder given, into <home>/share:
#   applications/tessaly-stowlet.desktop         Stowlet in "Open With" for any file
#   kio/servicemenus/tessaly-servicemenu.desktop  Dolphin's context menu of one file (an
#                                                 application entry with actions, which Dolphin
#                                                 reads as a service menu and validators accept)
#   nautilus/scripts/                             Nautilus' Scripts menu
# Each command starts the program with an argument vector; no shell sees a file name.
set -eu
if [ "$#" -ne 1 ]; then
    echo "usage: write-desktop-entries.sh <home>" >&2
    exit 2
fi
home=$1
case $home in
    /*) ;;
    *) echo "error: the home folder must be an absolute path: $home" >&2; exit 1 ;;
esac
nl='
'
case $home in
    *"$nl"*) echo "error: the home folder's path holds a line break" >&2; exit 1 ;;
esac

# One argument of an Exec line: quoted, with the quoting rules' and the value rules' escapes.
exec_arg() {
    printf '%s' "$1" | sed -e 's/[\\"`$]/\\&/g' -e 's/%/%%/g' -e 's/\\/\\\\/g' -e 's/^/"/' -e 's/$/"/'
}
# One word of a shell script: single-quoted.
shell_word() {
    printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"
}

env_arg=$(exec_arg "FENNIMO_HOME=$home")
stowlet=$(exec_arg "$home/bin/Stowlet")
quillet=$(exec_arg "$home/bin/Quillet")
share=$home/share
mkdir -p "$share/applications" "$share/kio/servicemenus" "$share/nautilus/scripts"

cat >"$share/applications/tessaly-stowlet.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Version=1.0
Name=Check into Quillet
GenericName=Check a file into Tessaly
Comment=Check the file into a Tessaly repository
Exec=env $env_arg $stowlet -f %f
Terminal=false
MimeType=application/octet-stream;text/plain;
Categories=Utility;
ENTRY

cat >"$share/kio/servicemenus/tessaly-servicemenu.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Version=1.0
Name=Tessaly
NoDisplay=true
Exec=env $env_arg $stowlet -f %f
MimeType=application/octet-stream;
X-KDE-ServiceTypes=KonqPopupMenu/Plugin
X-KDE-MinNumberOfUrls=1
X-KDE-MaxNumberOfUrls=1
X-KDE-Priority=TopLevel
Actions=openTessaly;checkIntoQuillet;

[Desktop Action openTessaly]
Name=Open Tessaly...
Exec=env $env_arg $quillet

[Desktop Action checkIntoQuillet]
Name=Check into Quillet
Exec=env $env_arg $stowlet -f %f
ENTRY
# Dolphin runs service menus only when they are executable.
chmod 755 "$share/kio/servicemenus/tessaly-servicemenu.desktop"

home_word=$(shell_word "$home")
cat >"$share/nautilus/scripts/Open Tessaly..." <<SCRIPT
#!/bin/sh
# Nautilus script: starts Quillet when exactly one file is selected.
[ "\$#" -eq 1 ] || exit 0
FENNIMO_HOME=$home_word
export FENNIMO_HOME
exec "\$FENNIMO_HOME/bin/Quillet"
SCRIPT
cat >"$share/nautilus/scripts/Check into Quillet" <<SCRIPT
#!/bin/sh
# Nautilus script: starts Stowlet for the one selected file (Nautilus passes it as the argument).
[ "\$#" -eq 1 ] || exit 0
FENNIMO_HOME=$home_word
export FENNIMO_HOME
exec "\$FENNIMO_HOME/bin/Stowlet" -f "\$1"
SCRIPT
chmod 755 "$share/nautilus/scripts/Open Tessaly..." "$share/nautilus/scripts/Check into Quillet"
