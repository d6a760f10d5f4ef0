#!/usr/bin/env bash
# Builds the Debian package of ZEL PAD from a Release build's artefacts.
#
#   build-deb.sh DEB VERSION VST3_BUNDLE LV2_BUNDLE STANDALONE_APP ZELPAD
#
# Writes the package DEB (zelpad_VERSION_ARCH.deb) for this machine's architecture, or for DEB_HOST_ARCH
# (arm64 from a cross build, with STRIP naming its strip and ZELPAD_EMULATOR how to run its zelpad).
# VERSION is the project's (CMake's project()); packaging/changelog must begin with an entry for it.
# Dependencies come from dpkg-shlibdeps, the icons from the SVG through rsvg-convert, zelpad(1) from
# zelpad's own help.
set -euo pipefail

[ $# -eq 6 ] || { echo "usage: $0 DEB VERSION VST3_BUNDLE LV2_BUNDLE STANDALONE_APP ZELPAD" >&2; exit 2; }
deb="$1" version="$2" vst3="$3" lv2="$4" app="$5" zelpad="$6"
packaging="$(cd "$(dirname "$0")/../packaging" && pwd)"
scripts="$(cd "$(dirname "$0")" && pwd)"
app_id=com.zelaudio.zelpad
icon_sizes=(16 22 24 32 48 64 128 256)

changelog="$packaging/changelog"
changelog_version="$(dpkg-parsechangelog -l "$changelog" -S Version)"
if [ "$changelog_version" != "$version" ]; then
  echo "$0: packaging/changelog begins with $changelog_version, the project is $version: add an entry for $version" >&2
  exit 1
fi
maintainer="$(dpkg-parsechangelog -l "$changelog" -S Maintainer)"
release_epoch="$(dpkg-parsechangelog -l "$changelog" -S Timestamp)"
release_date="$(date -u -d "@$release_epoch" +%Y-%m-%d)"
arch="${DEB_HOST_ARCH:-$(dpkg --print-architecture)}"
export DEB_HOST_ARCH="$arch"
strip="${STRIP:-strip}"

umask 022
work="${deb%.deb}.work"
root="$work/root"
rm -rf "$work"
mkdir -p "$root/DEBIAN"

fill() {
  sed -e "s|@VERSION@|$version|g" -e "s|@DATE@|$release_date|g" "$1"
}

# Stripped as dh_strip strips: no symbols beyond what linking needs, no compiler notes.
install_stripped() {
  install -D -m "$1" "$2" "$3"
  "$strip" --remove-section=.comment --remove-section=.note --strip-unneeded "$3"
}

# The plug-ins' bundles as hosts expect them, the two programs.
mkdir -p "$root/usr/lib/vst3" "$root/usr/lib/lv2"
cp -R "$vst3" "$root/usr/lib/vst3/"
cp -R "$lv2" "$root/usr/lib/lv2/"
find "$root/usr/lib" -type f -exec chmod 644 {} +
find "$root/usr/lib" -name '*.so' -exec "$strip" --remove-section=.comment --remove-section=.note --strip-unneeded {} +
install_stripped 755 "$app" "$root/usr/bin/zelpad-standalone"
install_stripped 755 "$zelpad" "$root/usr/bin/zelpad"

# The app in the desktop's menu and in software centres, with its icon at every size a theme uses.
share="$root/usr/share"
install -D -m 644 "$packaging/$app_id.desktop" "$share/applications/$app_id.desktop"
mkdir -p "$share/metainfo"
fill "$packaging/$app_id.metainfo.xml" > "$share/metainfo/$app_id.metainfo.xml"
install -D -m 644 "$packaging/icon/$app_id.svg" "$share/icons/hicolor/scalable/apps/$app_id.svg"
for size in "${icon_sizes[@]}"; do
  mkdir -p "$share/icons/hicolor/${size}x${size}/apps"
  rsvg-convert --width "$size" --height "$size" --output "$share/icons/hicolor/${size}x${size}/apps/$app_id.png" \
    "$packaging/icon/$app_id.svg"
done

# Manual pages, changelog and copyright, compressed as Debian policy asks.
mkdir -p "$share/man/man1" "$share/doc/zelpad"
zelpad_command="$root/usr/bin/zelpad"
if [ -n "${ZELPAD_EMULATOR:-}" ]; then
  mkdir -p "$work/emulated"
  zelpad_command="$work/emulated/zelpad"
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$ZELPAD_EMULATOR" "$root/usr/bin/zelpad" > "$zelpad_command"
  chmod +x "$zelpad_command"
fi
bash "$scripts/zelpad-manpage.sh" "$zelpad_command" "$version" "$work/zelpad.1"
fill "$packaging/zelpad-standalone.1.in" > "$work/zelpad-standalone.1"
gzip -9n -c "$work/zelpad.1" > "$share/man/man1/zelpad.1.gz"
gzip -9n -c "$work/zelpad-standalone.1" > "$share/man/man1/zelpad-standalone.1.gz"
gzip -9n -c "$changelog" > "$share/doc/zelpad/changelog.gz"
install -m 644 "$packaging/copyright" "$share/doc/zelpad/copyright"

# The libraries the binaries link, as the packages that provide them, with the versions they need.
mkdir -p "$work/debian"
printf 'Source: zelpad\n\nPackage: zelpad\nArchitecture: any\n' > "$work/debian/control"
mapfile -d '' binaries < <(find "$root/usr/bin" "$root/usr/lib" -type f \( -name '*.so' -o -perm -u+x \) -print0)
depends="$(cd "$work" && dpkg-shlibdeps -O "${binaries[@]}" | sed -n 's/^shlibs:Depends=//p')"
[ -n "$depends" ] || { echo "$0: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
rm -rf "$work/debian"

installed_size="$(du -s -k --apparent-size "$root/usr" | cut -f1)"
sed -e "s|@VERSION@|$version|" -e "s|@ARCH@|$arch|" -e "s|@MAINTAINER@|$maintainer|" \
    -e "s|@INSTALLED_SIZE@|$installed_size|" -e "s|@DEPENDS@|$depends|" \
    "$packaging/control.in" > "$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"

# Every file dated to the release, so the same sources give the same package.
find "$root" -newermt "@$release_epoch" -exec touch --no-dereference --date="@$release_epoch" {} +
SOURCE_DATE_EPOCH="$release_epoch" dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" > /dev/null
rm -rf "$work"
echo "Built $deb"
