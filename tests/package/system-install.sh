#!/usr/bin/env bash
# Installs the package for real with apt-get, uses what it installed from the system's paths,
# removes it, and checks that nothing of it remains. It changes the machine, so it runs only as
# root and only when asked (make test sets ZELPAD_TEST_SYSTEM_PACKAGE=1); otherwise it reports
# itself skipped. It never touches a zelpad the machine already had installed.
#   system-install.sh DEB
set -euo pipefail

deb="$1"
skip_code=77
if [ "${ZELPAD_TEST_SYSTEM_PACKAGE:-}" != 1 ]; then
  echo "skipped: installs system-wide; make test runs it (ZELPAD_TEST_SYSTEM_PACKAGE=1)"
  exit $skip_code
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: apt-get install needs root"
  exit $skip_code
fi
if dpkg-query -W -f='${Status}' zelpad 2>/dev/null | grep -q 'installed'; then
  echo "skipped: a zelpad package is already installed here, and this test would remove it"
  exit $skip_code
fi

fail() { echo "FAIL: $*" >&2; exit 1; }
apt=(apt-get -y -qq -o DPkg::Lock::Timeout=120)
export DEBIAN_FRONTEND=noninteractive

scratch="$(mktemp -d)"
remove_package() {
  if dpkg-query -W -f='${Status}' zelpad 2>/dev/null | grep -q 'installed'; then
    "${apt[@]}" purge zelpad > /dev/null 2>&1 || true
  fi
  rm -rf "$scratch"
}
trap remove_package EXIT

# What the package may touch: the system's folders and dpkg's record of installed files. Caches
# that dpkg's triggers rebuild (the man index, the desktop and icon caches) are left out.
system_files() {
  find /usr /etc /opt /var/lib/dpkg/info -xdev \
    ! -path /usr/share/applications/mimeinfo.cache ! -path '/usr/share/icons/*/icon-theme.cache' 2>/dev/null | LC_ALL=C sort
}
system_files > "$scratch/before"

"${apt[@]}" install --no-install-recommends "$(realpath "$deb")" > "$scratch/install.log" 2>&1 \
  || fail "apt-get install: $(cat "$scratch/install.log")"
dpkg-query -W -f='${Status}' zelpad | grep -q 'install ok installed' || fail "not installed after apt-get install"

# Everything where the system looks for it, found without a path.
PATH=/usr/bin:/bin
[ "$(command -v zelpad)" = /usr/bin/zelpad ] || fail "zelpad is not /usr/bin/zelpad"
info="$(zelpad info --plugin "/usr/lib/vst3/ZEL PAD.vst3")"
grep -q "^ZEL PAD .*by ZEL Audio" <<< "$info" || fail "zelpad cannot load /usr/lib/vst3/ZEL PAD.vst3: $info"
plugins="$(unset LV2_PATH; lv2ls)"
grep -qx "urn:zelaudio:zelpad" <<< "$plugins" || fail "lv2ls does not find the installed LV2 bundle in /usr/lib/lv2"
[ "$(man -w zelpad)" = /usr/share/man/man1/zelpad.1.gz ] || fail "man does not find zelpad(1)"
[ "$(man -w zelpad-standalone)" = /usr/share/man/man1/zelpad-standalone.1.gz ] || fail "man does not find zelpad-standalone(1)"
[ -x "$(command -v zelpad-standalone)" ] || fail "zelpad-standalone is not on the PATH"

# zelpad loads exactly the bundle it is given, the system-wide copy notwithstanding: a copy elsewhere
# loads, and with its binary gone it fails rather than the system's copy standing in for it.
copy="$scratch/elsewhere/ZEL PAD.lv2"
mkdir -p "$scratch/elsewhere" && cp -r "/usr/lib/lv2/ZEL PAD.lv2" "$copy"
zelpad info --plugin "$copy" > /dev/null 2> "$scratch/copy.err" \
  || fail "zelpad cannot load a copy of the LV2 bundle beside the system's: $(cat "$scratch/copy.err")"
rm "$copy"/*.so
if zelpad info --plugin "$copy" > /dev/null 2>&1; then
  fail "zelpad loaded the system's LV2 bundle in place of the broken copy it was given"
fi

"${apt[@]}" remove zelpad > "$scratch/remove.log" 2>&1 || fail "apt-get remove: $(cat "$scratch/remove.log")"
! dpkg-query -W -f='${Status}' zelpad 2>/dev/null | grep -q 'installed' || fail "still installed after apt-get remove"
system_files > "$scratch/after"
diff "$scratch/before" "$scratch/after" > "$scratch/left" || fail "apt-get remove left the system changed:
$(cat "$scratch/left")"

echo "system install and remove: PASS"
