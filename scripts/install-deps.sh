#!/usr/bin/env bash
# Installs the Debian packages that building and testing Marshlight need, and only
# those that are missing: the compiler and CMake, GoogleTest and Google Benchmark,
# libzip (for the project's own pkzip), Info-ZIP zip/unzip (used by the tests),
# tmux (the tests drive the screen programs in a real terminal), pkg-config, and clang
# with its fuzzer and sanitizer runtime (the fuzz targets of make test).
# Prints what it installs; does nothing when everything is present.
set -euo pipefail

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for pkg in g++ make cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
           libzip-dev zip unzip tmux clang libclang-rt-14-dev; do
  have_pkg "$pkg" || need+=("$pkg")
done

[ ${#need[@]} -eq 0 ] && exit 0

echo "install-deps: installing missing packages: ${need[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${need[@]}" >/dev/null
