#!/bin/bash
# The Debian package as the archive tools see it: its fields and version, the files it installs and nothing
# of a player's (no settings, no screenshots), a stripped executable, the desktop entry and AppStream data
# passing their validators, the icons at their sizes, and lintian without errors.
#   test_package_contents.sh PACKAGE_DIR SOURCE_DIR
set -u
pkg_dir=${1:?package folder}
source_dir=${2:?source folder}
work=$(mktemp -d /tmp/dt_pkg.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for tool in dpkg-deb desktop-file-validate appstreamcli lintian identify file readelf; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
debs=("$pkg_dir"/drumtopple_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: not exactly one package in $pkg_dir" >&2; exit 1; }
deb=${debs[0]}

# One version everywhere: the changelog's latest entry, the package, its file name and the AppStream release.
version=$(sed -n '1s/^drumtopple (\([^)]*\)).*/\1/p' "$source_dir/packaging/changelog")
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = drumtopple ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "package version $(field Version), changelog $version"
[ "$(basename "$deb")" = "drumtopple_${version}_$(dpkg --print-architecture).deb" ] || fail "file name $(basename "$deb")"
[ "$(field Section)" = games ] || fail "section $(field Section)"
depends=$(field Depends)
for dep in libsdl2 libode libepoxy libssl libc6 fonts-dejavu-core libgl1 libpq5 libsqlite3; do
  [[ "$depends" == *"$dep"* ]] || fail "Depends lacks $dep: $depends"
done

dpkg-deb -x "$deb" "$work/root"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | sort >"$work/list"
files=/usr/share/games/drumtopple
expected=(/usr/games/drumtopple $files/data/logo.bmp $files/data/menufont.gsf $files/data/gui.layout
  $files/lang/czech.lng $files/lang/english.lng $files/score.ini
  /usr/share/applications/drumtopple.desktop /usr/share/metainfo/org.example.drumtopple.metainfo.xml
  /usr/share/icons/hicolor/48x48/apps/drumtopple.png /usr/share/icons/hicolor/128x128/apps/drumtopple.png
  /usr/share/icons/hicolor/256x256/apps/drumtopple.png /usr/share/man/man6/drumtopple.6.gz
  /usr/sbin/drumtopple-scores /usr/share/man/man8/drumtopple-scores.8.gz
  /usr/lib/systemd/system/drumtopple-scores.service
  /usr/share/doc/drumtopple/copyright /usr/share/doc/drumtopple/changelog.gz)
for n in 01 02 03 04 05 06 07 08 09 10 11; do expected+=("$files/levels/level$n.lvl"); done
for f in "${expected[@]}"; do grep -qx "$f" "$work/list" || fail "the package lacks $f"; done
grep -v '^/usr\(/\|$\)' "$work/list" | grep -v '^/\?$' | grep -q . && fail "files outside /usr: $(grep -v '^/usr' "$work/list" | tr '\n' ' ')"
grep -E 'kroll\.ini|scshots|\.part$' "$work/list" && fail "the package holds a player's files"
[ "$(ls "$work/root$files/levels" | wc -l)" = 11 ] || fail "not eleven level files: $(ls "$work/root$files/levels")"
for lvl in "$work/root$files/levels"/*.lvl; do
  [ "$(stat -c %s "$lvl")" = 6392 ] || fail "$(basename "$lvl") is not a 6392-byte level record"
done
cmp -s "$work/root$files/score.ini" "$source_dir/assets/score.ini" || fail "score.ini is not the shipped one"

exe="$work/root/usr/games/drumtopple"
file -b "$exe" | grep -q 'ELF 64-bit.*, stripped' || fail "the executable is not a stripped ELF file: $(file -b "$exe")"
readelf -d "$exe" | grep -qE 'RPATH|RUNPATH' && fail "the executable carries a library search path"
readelf -d "$exe" | grep -q 'libasan' && fail "the executable is a sanitizer build"

server="$work/root/usr/sbin/drumtopple-scores"
file -b "$server" | grep -q 'ELF 64-bit.*, stripped' || fail "the server is not a stripped ELF file: $(file -b "$server")"
"$server" --help | grep -q -- '--secret-file' || fail "the server's --help"
unit="$work/root/usr/lib/systemd/system/drumtopple-scores.service"
grep -qx 'ExecStart=/usr/sbin/drumtopple-scores .*' "$unit" || fail "the unit does not start the installed server"
if command -v systemd-analyze >/dev/null; then
  # Only what the unit says: its command and manual live in the unpacked root, not on this system.
  systemd-analyze verify "$unit" 2>&1 | grep -vE 'is not executable|drumtopple-scores\(8\)' | grep . &&
    fail "systemd-analyze verify"
fi
MANWIDTH=80 man -l "$work/root/usr/share/man/man8/drumtopple-scores.8.gz" 2>&1 >/dev/null | grep . &&
  fail "the server's manual has troff warnings"

desktop-file-validate "$work/root/usr/share/applications/drumtopple.desktop" || fail "desktop-file-validate"
grep -qx 'Categories=Game;LogicGame;' "$work/root/usr/share/applications/drumtopple.desktop" || fail "categories"
metainfo="$work/root/usr/share/metainfo/org.example.drumtopple.metainfo.xml"
appstreamcli validate --no-net --strict "$metainfo" || fail "appstreamcli validate"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream release is not $version"
grep -q '<caption>..*</caption>' "$metainfo" || fail "no screenshot caption"
for size in 48 128 256; do
  icon="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/drumtopple.png"
  [ "$(identify -format '%m %wx%h' "$icon" 2>/dev/null)" = "PNG ${size}x${size}" ] ||
    fail "icon $size: $(identify -format '%m %wx%h' "$icon" 2>&1)"
done
zcat "$work/root/usr/share/doc/drumtopple/changelog.gz" | cmp -s - "$source_dir/packaging/changelog" ||
  fail "changelog.gz is not packaging/changelog"

# lintian: errors fail, warnings are shown.
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1
status=$?
cat "$work/lintian"
[ $status = 0 ] || fail "lintian reports errors"

[ $failures = 0 ] || exit 1
echo "PASS: $(basename "$deb"), $(wc -l <"$work/list") entries"
