#!/bin/sh
# Runs every benchmark program of a build, then the peer-comparison scripts that need no servers:
# bench/run.sh BUILD_DIR [benchmark flags...]
set -eu
build=${1:?usage: bench/run.sh BUILD_DIR [benchmark flags...]}
shift
found=0
for prog in "$build"/bench/*; do
  [ -f "$prog" ] && [ -x "$prog" ] || continue
  found=1
  echo "== $(basename "$prog")"
  "$prog" "$@"
done
[ "$found" = 1 ] || { echo "no benchmark programs in $build/bench (configure with -DVORN_BUILD_BENCH=ON)" >&2; exit 1; }
echo "== module_load_peer.sh"
bash "$(dirname "$0")/module_load_peer.sh" "$build" || echo "module_load_peer.sh did not finish" >&2
