#!/usr/bin/env bash
# Download throughput against peers on loopback: vornfetch, aria2c and curl --parallel fetch the same
# files from nginx serving a RAM folder into a RAM folder, one after another, case by case.
#   bench/download_peers.sh BUILD_DIR [--small]   (--small: 256 MiB / 5 x 64 MiB / 500 x 64 KiB)
# Prints one line per run (wall seconds, MB/s, CPU seconds, peak RSS) and the ratios to aria2c.
set -euo pipefail
build=${1:?usage: bench/download_peers.sh BUILD_DIR [--small]}
small=${2:-}
fetch="$build/tools/vornfetch/vornfetch"
[ -x "$fetch" ] || { echo "no vornfetch in $build" >&2; exit 1; }
for tool in nginx aria2c curl /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh)" >&2; exit 1; }
done

root=$(mktemp -d /dev/shm/vornbench.XXXXXX)
port=$((20000 + RANDOM % 20000))
cleanup() {
  [ -f "$root/nginx.pid" ] && kill "$(cat "$root/nginx.pid")" 2>/dev/null || true
  sleep 0.2
  rm -rf "$root"
}
trap cleanup EXIT
chmod 755 "$root"
mkdir -p "$root/www" "$root/out" "$root/tmp"

big=$((1024 * 1024 * 1024)); mid=$((256 * 1024 * 1024))
if [ "$small" = "--small" ]; then big=$((256 * 1024 * 1024)); mid=$((64 * 1024 * 1024)); fi
mkfile() { head -c "$2" /dev/urandom > "$root/www/$1"; }
mkfile big.bin "$big"
for i in 1 2 3 4 5; do mkfile "mid$i.bin" "$mid"; done
for i in $(seq 1 500); do mkfile "s$i.bin" 65536; done
chmod -R a+rX "$root/www"

cat > "$root/nginx.conf" <<CONF
worker_processes 4;
pid $root/nginx.pid;
error_log $root/nginx.err;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on; tcp_nopush on; keepalive_requests 100000;
  client_body_temp_path $root/tmp; proxy_temp_path $root/tmp; fastcgi_temp_path $root/tmp;
  uwsgi_temp_path $root/tmp; scgi_temp_path $root/tmp;
  server { listen 127.0.0.1:$port; root $root/www; }
}
CONF
nginx -c "$root/nginx.conf" -p "$root"
sleep 0.3
base="http://127.0.0.1:$port"

crc() { python3 -c 'import sys,zlib
c=0
with open(sys.argv[1],"rb") as f:
    for b in iter(lambda: f.read(1<<22), b""): c=zlib.crc32(b,c)
print("%08x"%c)' "$1"; }

declare -A urls bytes
urls[1x-big]="big.bin"; urls[5x-mid]="$(printf 'mid%d.bin ' 1 2 3 4 5)"; urls[500x64k]="$(for i in $(seq 1 500); do printf 's%d.bin ' "$i"; done)"
for c in 1x-big 5x-mid 500x64k; do
  total=0
  for f in ${urls[$c]}; do total=$((total + $(stat -c %s "$root/www/$f"))); done
  bytes[$c]=$total
done
declare -A crcs
for f in big.bin mid1.bin mid2.bin mid3.bin mid4.bin mid5.bin; do crcs[$f]=$(crc "$root/www/$f"); done
for i in $(seq 1 500); do crcs[s$i.bin]=$(crc "$root/www/s$i.bin"); done

# run NAME CASE CMD...: prints the figures and remembers the wall time.
declare -A wall
run() {
  local name=$1 case=$2; shift 2
  rm -rf "$root/out"; mkdir -p "$root/out"
  local rc=0
  /usr/bin/time -o "$root/time.txt" -f '%e %U %S %M' "$@" >/dev/null 2>"$root/run.err" || rc=$?
  read -r e u s m < <(tail -1 "$root/time.txt")
  [ "$rc" = 0 ] || { echo "$name $case $mode failed ($rc):"; tail -3 "$root/run.err"; }
  local mbs; mbs=$(python3 -c "print('%.0f' % (${bytes[$case]} / 1048576 / max($e, 1e-3)))")
  local cpu; cpu=$(python3 -c "print('%.2f' % ($u + $s))")
  printf '%-10s %-9s %-6s wall %7.2fs  %6s MB/s  cpu %6ss  peak %7.1f MiB\n' "$name" "$case" "$mode" "$e" "$mbs" "$cpu" \
    "$(python3 -c "print($m / 1024)")"
  wall[$name.$case.$mode]=$e
  if [ "$name" = vornfetch ]; then grep -h 'tick-stats' "$root/run.err" || true; fi
}

for mode in hash size; do
  for c in 1x-big 5x-mid 500x64k; do
    list=(); for f in ${urls[$c]}; do
      if [ "$mode" = hash ]; then list+=("$base/$f#${crcs[$f]}"); else list+=("$base/$f"); fi
    done
    extra=(); [ "$mode" = size ] && extra=(--size-only)
    run vornfetch "$c" "$fetch" --out "$root/out" --tick-stats "${extra[@]}" "${list[@]}"
    printf '%s\n' ${urls[$c]} | sed "s#^#$base/#" > "$root/list.txt"
    run aria2c "$c" aria2c -q -x5 -s5 -j5 -k50M --allow-overwrite=true --auto-file-renaming=false \
      --file-allocation=none -d "$root/out" -i "$root/list.txt"
    : > "$root/curl.cfg"
    for f in ${urls[$c]}; do printf 'url = "%s/%s"\noutput = "%s/out/%s"\n' "$base" "$f" "$root" "$f" >> "$root/curl.cfg"; done
    run curl "$c" curl -s --fail --parallel --parallel-max 5 -K "$root/curl.cfg"
    python3 -c "v=${wall[vornfetch.$c.$mode]}; a=${wall[aria2c.$c.$mode]}; k=${wall[curl.$c.$mode]}
print('  ratio   %-9s %-6s vornfetch/aria2c throughput %.2f   vornfetch/curl %.2f' % ('$c', '$mode', a/max(v,1e-3), k/max(v,1e-3)))"
  done
done
