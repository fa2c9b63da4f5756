#!/usr/bin/env bash
# Runs a command with Wine drive letters of its own, each on a fresh empty folder: V: a
# local disk (a bundle at a drive's root), W: a network drive (a folder the panel refuses),
# and, where this machine lets a small filesystem be mounted, X: one of 48 MB (a full disk).
#   with_drives.sh FOLDER COMMAND [ARGS...]
# Wine reads a drive's type when its mount manager starts: the command must end the
# prefix's Wine before it starts any (tools/own-network.sh does).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
folder=$1
shift
umount "$folder/x" 2>/dev/null || true
rm -rf "$folder"
mkdir -p "$folder/v" "$folder/w" "$folder/x"
"$root/tools/wine-run.sh" reg add 'HKLM\Software\Wine\Drives' /v w: /d network /f >/dev/null
ln -sfn "$folder/v" "$WINEPREFIX/dosdevices/v:"
ln -sfn "$folder/w" "$WINEPREFIX/dosdevices/w:"
rm -f "$WINEPREFIX/dosdevices/x:"
if mount -t tmpfs -o size=48m velmora-full-disk "$folder/x" 2>/dev/null; then
  ln -sfn "$folder/x" "$WINEPREFIX/dosdevices/x:"
  trap 'umount "$folder/x" 2>/dev/null || true' EXIT
else
  echo "with_drives: no small filesystem can be mounted here, so X: (a full disk) is not mapped"
fi
"$@"
