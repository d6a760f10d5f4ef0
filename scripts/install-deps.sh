#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need.
# Idempotent: silent and quick when everything is already present.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang clang-format pkg-config make ccache dpkg-dev ca-certificates xz-utils
  libasound2-dev libjack-jackd2-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libxcomposite-dev libxrender-dev libfreetype-dev libfontconfig1-dev
  libpng-dev libjpeg62-turbo-dev zlib1g-dev libgl-dev
  fonts-dejavu-core fontconfig
  libgtest-dev libbenchmark-dev libclang-rt-14-dev
  xvfb xauth x11-utils x11-apps netpbm
  lilv-utils liblilv-dev lv2-dev sordi jalv jackd2 patch sox
  lintian desktop-file-utils appstream help2man librsvg2-bin man-db file
  libsndfile1-dev libcli11-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
