#!/usr/bin/env bash
# Runs a Wine test in a network namespace of its own, with only a loopback, so the ports
# its servers take (666 and 667) are neither disturbed by nor held from the host:
#   own-network.sh COMMAND [ARGS...]
# Wine processes join whatever wineserver the prefix has, and the service manager starts
# services where it runs itself: so the prefix's Wine is ended before, and its processes
# in here are ended after. Where no namespace can be made, the command runs on the host's
# network, and says so.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}

end_wine() { wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; }

if [ "${VELMORA_IN_OWN_NETWORK:-}" = 1 ]; then
  ip link set lo up
  status=0
  "$@" || status=$?
  end_wine
  exit "$status"
fi

end_wine
if unshare --net true 2>/dev/null; then
  VELMORA_IN_OWN_NETWORK=1 exec unshare --net -- "$0" "$@"
fi
echo "own-network: no network namespace can be made here; running on the host's network"
exec "$@"
