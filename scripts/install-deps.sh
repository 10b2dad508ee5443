#!/usr/bin/env bash
# Installs the Debian packages the build, tests and programs need; only what is missing.
# --bench: also what the benchmarks compare with.
set -euo pipefail

PACKAGES=(
  cmake g++ make pkg-config
  libcurl4-openssl-dev libssl-dev openssl
  libcpp-httplib-dev
  nlohmann-json3-dev libsimdjson-dev
  libdeflate-dev zlib1g-dev
  libtbb-dev
  libpng-dev libjpeg62-turbo-dev
  openjdk-17-jdk-headless
  libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  nginx aria2
  locales
)
if [ "${1:-}" = "--bench" ]; then
  PACKAGES+=(libopencv-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "installing: ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
