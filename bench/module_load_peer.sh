#!/usr/bin/env bash
# Decrypting and loading a 50 MiB code module against openssl decrypting the same ciphertext.
#   bench/module_load_peer.sh BUILD_DIR [RUNS]
# Ours: the encrypted file mapped into memory, decrypted as the package does (DecryptionServices,
# straight into the memory file) and loaded with ModuleLoader::LoadFromSource, one fresh process
# per run. Peer: openssl enc -d on the ciphertext (the file without its 10-byte mark) to
# /dev/null, plus dlopen of the plain module file (timed inside its process). Times are
# whole-process wall times, medians of RUNS; peak memory is our process's VmHWM, also less the
# resident size before the file was read.
set -euo pipefail
build=${1:?usage: bench/module_load_peer.sh BUILD_DIR [RUNS]}
runs=${2:-5}
dir="$build/bench/module_load"
run="$dir/module_load_run"
module="$dir/libvorn_bench_big_module.so"
[ -x "$run" ] && [ -f "$module" ] || { echo "no module_load_run in $dir (configure with -DVORN_BUILD_BENCH=ON)" >&2; exit 1; }
command -v openssl >/dev/null || { echo "missing openssl" >&2; exit 1; }

root=$(mktemp -d "${TMPDIR:-/tmp}/vornmodbench.XXXXXX")
trap 'rm -rf "$root"' EXIT
key="BenchModuleKey_01"
"$run" encrypt "$module" "$root/module.bytes" "$key"
tail -c +11 "$root/module.bytes" > "$root/module.cipher"
read -r hexkey hexiv < <("$run" keys "$key")
openssl enc -d -aes-256-cbc -K "$hexkey" -iv "$hexiv" -in "$root/module.cipher" -out "$root/check.so"
cmp -s "$module" "$root/check.so" || { echo "openssl does not decrypt our module file to the module" >&2; exit 1; }
rm -f "$root/check.so"
size=$(stat -c %s "$module")

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ours=() peer=() inner=() hwm=() base=() dl=()
for _ in $(seq "$runs"); do
  t0=$(now)
  line=$("$run" load "$root/module.bytes" "$key")
  t1=$(now)
  openssl enc -d -aes-256-cbc -K "$hexkey" -iv "$hexiv" -in "$root/module.cipher" -out /dev/null
  t2=$(now)
  ours+=($((t1 - t0))) peer+=($((t2 - t1)))
  kv=$("$run" dlopen "$module")
  dl+=("${kv#seconds=}")
  for kv in $line; do
    case $kv in
      seconds=*) inner+=("${kv#seconds=}") ;;
      hwm_kib=*) hwm+=("${kv#hwm_kib=}") ;;
      base_kib=*) base+=("${kv#base_kib=}") ;;
    esac
  done
done
o=$(printf '%s\n' "${ours[@]}" | median)
p=$(printf '%s\n' "${peer[@]}" | median)
i=$(printf '%s\n' "${inner[@]}" | median)
h=$(printf '%s\n' "${hwm[@]}" | sort -n | tail -1)
b=$(printf '%s\n' "${base[@]}" | sort -n | head -1)
d=$(printf '%s\n' "${dl[@]}" | median)
awk -v o="$o" -v p="$p" -v i="$i" -v h="$h" -v b="$b" -v s="$size" -v r="$runs" -v d="$d" 'BEGIN {
  printf "module %.1f MiB, %d runs (medians)\n", s / 1048576, r
  printf "ours    (read + decrypt + load, process) %8.1f ms   decrypt + load alone %8.1f ms\n", o / 1e6, i * 1e3
  printf "openssl (enc -d to /dev/null, process)  %8.1f ms\n", p / 1e6
  printf "time ratio ours/openssl %.2f\n", o / p
  printf "peak memory VmHWM %.1f MiB = %.2f x module (%.2f x above the %.1f MiB before loading)\n",
         h / 1024, h * 1024 / s, (h - b) * 1024 / s, b / 1024
  peer = p / 1e6 + d * 1e3
  printf "peer openssl + dlopen of the plain file %8.1f ms (dlopen %.2f ms)   ratio ours/peer %.2f (process), %.2f (decrypt + load alone)\n",
         peer, d * 1e3, o / 1e6 / peer, i * 1e3 / peer
}'
