#!/usr/bin/env bash
# The .deb made from a build folder: its control fields, its files, and the game run from it
# unpacked into a temporary root (outside the checkout, so nothing there can stand in for it).
# Usage: check_package.sh BUILD_DIR VERSION APP_ID "ICON_SIZES"
set -euo pipefail
build="$1" version="$2" app_id="$3" sizes="$4"
work="$(mktemp -d "${TMPDIR:-/tmp}/brindlemoor-package-XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
arch="$(dpkg --print-architecture)"
deb="$work/out/brindlemoor_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $deb; made: $(ls "$work/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = brindlemoor ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends="$(field Depends)"
# From dpkg-shlibdeps (the libraries the binary links), and those it opens at run time (libcurl4:
# the binary does not name it).
tr ',' '\n' <<<"$depends" | awk '{print $1}' >"$work/depends"
for needed in libc6 libstdc++6 libsdl2-2.0-0 libcurl4 libepoxy0 fonts-dejavu-core libgl1; do
  grep -qxF "$needed" "$work/depends" || fail "Depends lacks $needed: $depends"
done

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
expect_file() { grep -qx "$1" "$work/files" || fail "the package lacks $1"; }
expect_file /usr/bin/brindlemoor
expect_file /usr/share/applications/$app_id.desktop
expect_file /usr/share/metainfo/$app_id.metainfo.xml
expect_file /usr/share/man/man6/brindlemoor.6.gz
expect_file /usr/share/brindlemoor/feeds/Brindlemoor/Brindlemoor.json
for s in $sizes; do expect_file "/usr/share/icons/hicolor/${s}x${s}/apps/$app_id.png"; done
# Nothing but the game's own folders.
if grep -Ev '^/(usr/?|usr/(bin|share)/?|usr/bin/brindlemoor|usr/share/(applications|metainfo|brindlemoor|icons|man)(/.*)?)?$' "$work/files"; then
  fail "files outside the game's folders"
fi

root="$work/root"
dpkg -x "$deb" "$root"
for s in $sizes; do
  icon="$root/usr/share/icons/hicolor/${s}x${s}/apps/$app_id.png"
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$icon is not a PNG"
  # The PNG header holds the width and height at bytes 16-23.
  [ "$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4, $7*256+$8}')" = "$s $s" ] || fail "$icon is not ${s}x${s}"
done
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log"; fail "the metainfo does not validate"; }
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "the menu entry does not validate"
fi
zcat "$root/usr/share/man/man6/brindlemoor.6.gz" | grep -q "^\.TH BRINDLEMOOR 6 .*Brindlemoor $version" || fail "the manual page lacks its title"

game="$root/usr/bin/brindlemoor"
[ "$("$game" --version)" = "brindlemoor $version" ] || fail "--version says '$("$game" --version)'"
# A headless run that needs the bundled feeds: the milestone lists come from them.
mkdir -p "$work/data"
printf '[network]\nreachability = "online"\n' >"$work/data/settings.toml"
cat >"$work/run.scenario" <<'SCRIPT'
consent accept
net online
restart
seconds 3
expect save.carEventData != []
expect save.carEventData != null
click PlayButton
seconds 2
expect car.z > 5
SCRIPT
"$game" --headless --script "$work/run.scenario" --data-dir "$work/data" >"$work/run.log" 2>&1 ||
  { cat "$work/run.log"; fail "the unpacked game failed its run"; }
head -n 1 "$work/data/log.txt" | grep -q "Brindlemoor $version$" || fail "the log does not start with the version"
echo "package: $(basename "$deb") is sound ($(wc -l <"$work/files") entries)"
