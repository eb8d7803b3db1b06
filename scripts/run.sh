#!/bin/sh
# Installs what is missing, builds, installs into a home folder and starts Quillet.
# The home is $FENNIMO_HOME, or ~/TessalyHome when that is not set.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
home=${FENNIMO_HOME:-$HOME/TessalyHome}
sh "$root/scripts/install-deps.sh"
sh "$root/scripts/build.sh"
mkdir -p "$home/bin" "$home/conf" "$home/data/baseline" "$home/temp"
cmake --install "$root/build" --prefix "$home"
home=$(cd "$home" && pwd)
# The context-menu handler and the office add-ins register themselves in the user's registry,
# where the file manager and the office hosts find them.
for server in RiloShellEX Ambrel Cindrel Dovrel Estrel Fiorel Gantrel; do
    "$home/bin/regsvr" "$home/bin/$server.so"
done
echo "Tessaly is installed in $home"
if [ ! -x "$home/bin/Quillet" ]; then
    echo "Quillet is not built yet; Stowlet is in $home/bin"
    exit 0
fi
FENNIMO_HOME=$home
export FENNIMO_HOME
# Quillet announces itself on the local network at start; keep it inside a private namespace.
exec sh "$root/scripts/netns.sh" "$home/bin/Quillet"
