#!/usr/bin/env bash
# Runs a command with two Wine drive letters mapped, each to a fresh empty folder: V: a
# local disk (a bundle at a drive's root), W: a network drive (a folder the panel refuses).
#   with_drives.sh FOLDER COMMAND [ARGS...]
# Wine reads a drive's type when its mount manager starts: the command must end the
# prefix's Wine before it starts any (tools/own-network.sh does).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
folder=$1
shift
rm -rf "$folder"
mkdir -p "$folder/v" "$folder/w"
"$root/tools/wine-run.sh" reg add 'HKLM\Software\Wine\Drives' /v w: /d network /f >/dev/null
ln -sfn "$folder/v" "$WINEPREFIX/dosdevices/v:"
ln -sfn "$folder/w" "$WINEPREFIX/dosdevices/w:"
exec "$@"
