#!/usr/bin/env bash
# Installs everything Vostrel needs to build, test and run on Debian 12 (as root).
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins libgl-dev
  liblzf-dev
  libssl-dev openssl ca-certificates
  libcli11-dev libcsv-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  binutils
  clang libclang-rt-14-dev
  gdal-bin # ogrinfo reads the GeoJSON that vostrel read writes, in the tests
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi
