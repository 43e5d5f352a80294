#!/usr/bin/env bash
# Installs the Debian packages the build needs; does nothing when they are all present.
# IRONRACE_CLANG=1 also installs Clang, the second compiler CI keeps green (make clang, .ci/run).
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ make pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libglm-dev libbullet-dev nlohmann-json3-dev libspdlog-dev libcli11-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libsdl2-dev
  libepoxy-dev librsvg2-dev libpng-dev
  xvfb xauth libgl1-mesa-dri libegl-mesa0 libgl-dev
)
if [ "${IRONRACE_CLANG:-0}" = 1 ]; then PACKAGES+=(clang); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
