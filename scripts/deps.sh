#!/usr/bin/env bash
# Installs the build and test dependencies with apt-get, only when missing,
# so it also runs offline on a prepared machine. With --bench it also
# installs the peers the benchmarks measure against (OSMesa, Bullet).
set -euo pipefail

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for pkg in cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libdeflate-dev libpng-dev libjpeg-dev libsdl2-dev ccache lld; do
  have_pkg "$pkg" || need+=("$pkg")
done
if [ "${1:-}" = "--bench" ]; then
  for pkg in pkg-config libosmesa6-dev libbullet-dev; do
    have_pkg "$pkg" || need+=("$pkg")
  done
fi
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
