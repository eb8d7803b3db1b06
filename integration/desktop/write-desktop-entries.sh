#!/bin/sh
# Writes the desktop entries of the Tessaly home folder given into a desktop data folder (the
# XDG data home, for one):
#   applications/tessaly-quillet.desktop          Quillet in the application menu
#   applications/tessaly-stowlet.desktop          "Check into Quillet", kept out of the menu; it
#                                                 claims no file type, so it never becomes the
#                                                 program that opens a file by default
#   kio/servicemenus/tessaly-servicemenu.desktop  Dolphin's context menu of one file (an
#                                                 application entry with actions, which Dolphin
#                                                 reads as a service menu and validators accept)
#   nautilus/scripts/                             Nautilus' Scripts menu
# The entries name the home folder as it is now; install-desktop-entries.sh writes them anew
# from wherever the home folder lies when it runs. Each command starts the program with an
# argument vector; no shell sees a file name.
set -eu
if [ "$#" -ne 2 ]; then
    echo "usage: write-desktop-entries.sh <home> <data folder>" >&2
    exit 2
fi
home=$1
data=$2
for path in "$home" "$data"; do
    case $path in
        /*) ;;
        *) echo "error: not an absolute path: $path" >&2; exit 1 ;;
    esac
done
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
mkdir -p "$data/applications" "$data/kio/servicemenus" "$data/nautilus/scripts"

cat >"$data/applications/tessaly-quillet.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Version=1.0
Name=Quillet
GenericName=Document Version Control
Comment=Keep the versions of your documents in Tessaly repositories
Icon=tessaly-quillet
Exec=env $env_arg $quillet
Terminal=false
Categories=Office;
ENTRY

cat >"$data/applications/tessaly-stowlet.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Version=1.0
Name=Check into Quillet
GenericName=Check a file into Tessaly
Comment=Check the file into a Tessaly repository
Icon=tessaly-stowlet
Exec=env $env_arg $stowlet -f %f
Terminal=false
NoDisplay=true
ENTRY

cat >"$data/kio/servicemenus/tessaly-servicemenu.desktop" <<ENTRY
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
Icon=tessaly-quillet
Exec=env $env_arg $quillet

[Desktop Action checkIntoQuillet]
Name=Check into Quillet
Icon=tessaly-stowlet
Exec=env $env_arg $stowlet -f %f
ENTRY
# Dolphin runs service menus only when they are executable.
chmod 755 "$data/kio/servicemenus/tessaly-servicemenu.desktop"

# Nautilus passes the selection as arguments too, but mangles names with '%' there; the list of
# local paths, one a line, keeps every name that holds no line break.
home_word=$(shell_word "$home")
selection='# The selection, one path a line; a name with a line break reads as several files.
selected=${NAUTILUS_SCRIPT_SELECTED_FILE_PATHS:-}
selected=${selected%"$nl"}
case $selected in
    ""|*"$nl"*) exit 0 ;;
esac'
cat >"$data/nautilus/scripts/Open Tessaly..." <<SCRIPT
#!/bin/sh
# Nautilus script: starts Quillet when exactly one file is selected.
nl='
'
$selection
FENNIMO_HOME=$home_word
export FENNIMO_HOME
exec "\$FENNIMO_HOME/bin/Quillet"
SCRIPT
cat >"$data/nautilus/scripts/Check into Quillet" <<SCRIPT
#!/bin/sh
# Nautilus script: starts Stowlet for the one selected file.
nl='
'
$selection
FENNIMO_HOME=$home_word
export FENNIMO_HOME
exec "\$FENNIMO_HOME/bin/Stowlet" -f "\$selected"
SCRIPT
chmod 755 "$data/nautilus/scripts/Open Tessaly..." "$data/nautilus/scripts/Check into Quillet"
