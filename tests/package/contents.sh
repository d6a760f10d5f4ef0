#!/usr/bin/env bash
# The package holds exactly what it should, where Debian and the desktop look for it, and its
# control fields carry the project's version and the dependencies dpkg-shlibdeps found.
#   contents.sh DEB VERSION
set -euo pipefail

deb="$1"
version="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }

expected_files="$(cat <<'LIST'
/usr/bin/zelpad
/usr/bin/zelpad-standalone
/usr/lib/lv2/ZEL PAD.lv2/dsp.ttl
/usr/lib/lv2/ZEL PAD.lv2/libZEL PAD.so
/usr/lib/lv2/ZEL PAD.lv2/manifest.ttl
/usr/lib/lv2/ZEL PAD.lv2/parameters.ttl
/usr/lib/lv2/ZEL PAD.lv2/presets.ttl
/usr/lib/lv2/ZEL PAD.lv2/ui.ttl
/usr/lib/vst3/ZEL PAD.vst3/Contents/Resources/moduleinfo.json
/usr/lib/vst3/ZEL PAD.vst3/Contents/x86_64-linux/ZEL PAD.so
/usr/share/applications/com.zelaudio.zelpad.desktop
/usr/share/doc/zelpad/changelog.gz
/usr/share/doc/zelpad/copyright
/usr/share/icons/hicolor/128x128/apps/com.zelaudio.zelpad.png
/usr/share/icons/hicolor/16x16/apps/com.zelaudio.zelpad.png
/usr/share/icons/hicolor/22x22/apps/com.zelaudio.zelpad.png
/usr/share/icons/hicolor/24x24/apps/com.zelaudio.zelpad.png
/usr/share/icons/hicolor/256x256/apps/com.zelaudio.zelpad.png
/usr/share/icons/hicolor/32x32/apps/com.zelaudio.zelpad.png
/usr/share/icons/hicolor/48x48/apps/com.zelaudio.zelpad.png
/usr/share/icons/hicolor/64x64/apps/com.zelaudio.zelpad.png
/usr/share/icons/hicolor/scalable/apps/com.zelaudio.zelpad.svg
/usr/share/man/man1/zelpad-standalone.1.gz
/usr/share/man/man1/zelpad.1.gz
/usr/share/metainfo/com.zelaudio.zelpad.metainfo.xml
LIST
)"
# Regular files as `dpkg-deb -c` lists them: mode first, path from the sixth field on.
actual_files="$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); sub(/^\./, ""); print }' | LC_ALL=C sort)"
expected_files="$(LC_ALL=C sort <<< "$expected_files")"
[ "$actual_files" = "$expected_files" ] || fail "files differ from the expected list:
$(diff <(echo "$expected_files") <(echo "$actual_files") || true)"

# Programs executable, everything else not.
dpkg-deb -c "$deb" | awk '$1 ~ /^-/ && $1 != "-rw-r--r--" && $6 !~ /^\.\/usr\/bin\// { print "not 644: " $0; bad = 1 } END { exit bad }' || fail "wrong modes"
dpkg-deb -c "$deb" | awk '$6 ~ /^\.\/usr\/bin\/./ && $1 != "-rwxr-xr-x" { print; bad = 1 } END { exit bad }' || fail "a program is not 755"
dpkg-deb -c "$deb" | awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' || fail "files not owned by root"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zelpad ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version $(field Version), the project is $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = sound ] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" =~ ^.+\ \<.+@.+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[ -n "$(field Description)" ] || fail "no Description"

# What the binaries link, each as a versioned dependency on the package that provides it.
depends="$(field Depends)"
depended_on="$(tr ',' '\n' <<< "$depends" | sed 's/^ *//; s/ .*//')"
for library in libc6 libstdc++6 libasound2 libfreetype6 libx11-6; do
  grep -qxF "$library" <<< "$depended_on" || fail "Depends lacks $library: $depends"
done
grep -Eq "libc6 \(>= [0-9.]+\)" <<< "$depends" || fail "libc6 without the version the binaries need: $depends"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch"

# The changelog and the AppStream release name the package's version.
zcat "$scratch/usr/share/doc/zelpad/changelog.gz" > "$scratch/changelog"
[ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] \
  || fail "the changelog's newest entry is not $version"
grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\"" "$scratch/usr/share/metainfo/com.zelaudio.zelpad.metainfo.xml" \
  || fail "the AppStream metadata has no release $version with a date"

# Installed-Size in KiB, as dpkg shows it before installing.
installed="$(du -s -k --apparent-size "$scratch/usr" | cut -f1)"
[ "$(field Installed-Size)" -ge "$installed" ] && [ "$(field Installed-Size)" -le $((installed + 64)) ] \
  || fail "Installed-Size $(field Installed-Size) KiB, the files take $installed KiB"

# Stripped: no symbol table beyond the dynamic one.
while IFS= read -r -d '' binary; do
  if readelf -S --wide "$binary" | grep -q ' \.symtab '; then fail "not stripped: $binary"; fi
done < <(find "$scratch/usr/bin" "$scratch/usr/lib" -type f \( -name '*.so' -o -perm -u+x \) -print0)

# Icons at the size their folder names.
for png in "$scratch"/usr/share/icons/hicolor/*x*/apps/com.zelaudio.zelpad.png; do
  size="$(basename "$(dirname "$(dirname "$png")")")"
  [ "$(file -b "$png" | grep -o '[0-9]* x [0-9]*' | tr -d ' ')" = "$size" ] || fail "$png is not $size: $(file -b "$png")"
done

# The manual pages render without complaint, and zelpad's covers each of its commands.
for page in zelpad zelpad-standalone; do
  warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$scratch/usr/share/man/man1/$page.1.gz" 2>&1 > /dev/null)"
  [ -z "$warnings" ] || fail "man $page: $warnings"
done
zelpad_page="$(MANWIDTH=200 man -l "$scratch/usr/share/man/man1/zelpad.1.gz" 2>/dev/null)"
for command in info render screenshot preset; do
  grep -q "^ *zelpad $command$" <<< "$zelpad_page" || fail "zelpad(1) has no section for 'zelpad $command'"
done
grep -q -- "--plugin" <<< "$zelpad_page" || fail "zelpad(1) lacks the commands' options"

echo "package contents: PASS"
