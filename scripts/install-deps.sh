#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the demo need.
# Idempotent: silent and quick when everything is already present.
#
#   install-deps.sh               this machine's build
#   install-deps.sh arm64-engine  and the cross compiler and emulator for the engine's arm64 build
#   install-deps.sh arm64         and the arm64 libraries the whole plug-in links (Debian multiarch:
#                                 adds the arm64 architecture to dpkg when it lacks it)
set -euo pipefail
target="${1:-}"
case "$target" in
  "" | arm64-engine | arm64) ;;
  *) echo "usage: $0 [arm64-engine|arm64]" >&2; exit 2 ;;
esac

packages=(
  cmake ninja-build g++ clang clang-format pkg-config make ccache dpkg-dev ca-certificates xz-utils
  libasound2-dev libjack-jackd2-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libxcomposite-dev libxrender-dev libfreetype-dev libfontconfig1-dev
  libpng-dev libjpeg62-turbo-dev zlib1g-dev libgl-dev
  fonts-dejavu-core fontconfig
  libgtest-dev libbenchmark-dev libclang-rt-14-dev
  xvfb xauth x11-utils x11-apps netpbm
  lilv-utils liblilv-dev lv2-dev sordi jalv jackd2 patch sox ardour
  lintian desktop-file-utils appstream help2man librsvg2-bin man-db file
  libsndfile1-dev libcli11-dev
)
if [ -n "$target" ]; then
  packages+=(g++-aarch64-linux-gnu qemu-user)
fi
if [ "$target" = arm64 ]; then
  # What JUCE, zelpad and the plug-in's tests link or include, for arm64 (GoogleTest is compiled
  # from libgtest-dev's sources), and the C++ library its programs then run with under qemu.
  packages+=(
    libasound2-dev:arm64 libjack-jackd2-dev:arm64 libx11-dev:arm64 libxext-dev:arm64 libxrandr-dev:arm64
    libxinerama-dev:arm64 libxcursor-dev:arm64 libxcomposite-dev:arm64 libxrender-dev:arm64
    libfreetype-dev:arm64 libfontconfig1-dev:arm64 libpng-dev:arm64 libjpeg62-turbo-dev:arm64 zlib1g-dev:arm64
    libsndfile1-dev:arm64 libstdc++6:arm64
  )
fi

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
if [ "$target" = arm64 ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "Adding the arm64 architecture to dpkg"
  $sudo dpkg --add-architecture arm64
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
