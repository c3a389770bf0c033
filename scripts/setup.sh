#!/usr/bin/env bash
# Installs everything Vostrel needs to build, test and run on Debian 12 (as root).
# One line per step here; the package manager's own output goes to a log file.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins libgl-dev
  liblzf-dev libsnappy-dev zlib1g-dev
  libssl-dev openssl ca-certificates
  libcli11-dev libcsv-dev libfmt-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  binutils util-linux
  clang libclang-rt-14-dev
  valgrind hyperfine time
  gdal-bin # ogrinfo reads the GeoJSON that vostrel read writes, in the tests
)

log="${VOSTREL_SETUP_LOG:-${TMPDIR:-/tmp}/vostrel-setup.log}"

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages present"
  exit 0
fi

step() {
  local what=$1
  shift
  echo "setup: $what"
  if ! "$@" >>"$log" 2>&1; then
    echo "setup: failed: $what; the package manager's output is in $log" >&2
    exit 1
  fi
}

: >"$log"
export DEBIAN_FRONTEND=noninteractive
step "updating the package lists" apt-get update -q
step "installing ${missing[*]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "setup: done (log: $log)"
