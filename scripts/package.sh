#!/usr/bin/env bash
# package.sh <build-dir>: builds the Debian package from a configured build, checks it with
# lintian, unpacks it into a fresh folder as dpkg would install it, starts the unpacked program
# with --version (no display needed) and validates its menu entry and AppStream metainfo.
# Leaves the .deb in the build folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "$1" && pwd)"

cmake --build "$build" --target zoriz_edevi_redoz_avediz app zedaz_icons zedaz_package_docs
(cd "$build" && cpack -G DEB -B "$build/package" >/dev/null)
deb="$(ls -t "$build"/package/*.deb | head -n1)"
echo "package: $(basename "$deb")"

# No errors and no warnings, except these:
#   no-manual-page is not among them: the page is made from --help.
lintian --fail-on error,warning --tag-display-limit 0 "$deb"

fresh="$(mktemp -d)"
trap 'rm -rf "$fresh"' EXIT
dpkg-deb -x "$deb" "$fresh"

# The binaries carry the hardening Debian builds with: position-independent, relocations
# read-only and bound at start, and the stack protector and fortified C calls in use.
imports=""
while IFS= read -r elf; do
  name="${elf#"$fresh"/}"
  readelf -h "$elf" | grep -q 'Type:[[:space:]]*DYN' || { echo "package: $name is not position-independent"; exit 1; }
  readelf -d "$elf" | grep -q 'BIND_NOW' || { echo "package: $name is not bound at start"; exit 1; }
  readelf -lW "$elf" | grep -q 'GNU_RELRO' || { echo "package: $name lacks read-only relocations"; exit 1; }
  imports+="$(nm -D --undefined-only "$elf")"$'\n'
done < <(find "$fresh/usr" -type f -exec sh -c 'head -c4 "$1" | grep -q ELF' _ {} \; -print)
grep -q '__stack_chk_fail' <<<"$imports" || { echo "package: no stack protector in the binaries"; exit 1; }
grep -q '_chk@' <<<"$imports" || { echo "package: no fortified C library calls in the binaries"; exit 1; }
echo "package: hardened (PIE, RELRO, BIND_NOW, stack protector, fortified calls)"

# Every dependency names a package of this Debian release.
depends="$(dpkg-deb -f "$deb" Depends)"
for name in $(echo "$depends" | tr ',' '\n' | sed -e 's/(.*)//' -e 's/[[:space:]]//g'); do
  apt-cache show "$name" >/dev/null 2>&1 || { echo "package: unknown dependency $name"; exit 1; }
done

version="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$fresh/usr/bin/zoriz_edevi_redoz_avediz" --version)"
echo "package: installed program says: $version"
expected="zoriz_edevi_redoz_avediz $(dpkg-deb -f "$deb" Version)"
[[ "$version" == "$expected" ]] || { echo "package: expected \"$expected\""; exit 1; }

desktop-file-validate "$fresh/usr/share/applications/zoriz_edevi_redoz_avediz.desktop"
appstreamcli validate --no-net "$fresh"/usr/share/metainfo/*.metainfo.xml
for size in 16 32 48 128 256 512; do
  png="$fresh/usr/share/icons/hicolor/${size}x${size}/apps/zoriz_edevi_redoz_avediz.png"
  [[ -s "$png" ]] || { echo "package: missing $png"; exit 1; }
done
[[ -s "$fresh/usr/share/icons/hicolor/scalable/apps/zoriz_edevi_redoz_avediz.svg" ]]
# The manual page names every option of --help.
for option in $("$fresh/usr/bin/zoriz_edevi_redoz_avediz" --help | grep -o -- '--[a-z-]*' | sort -u); do
  zcat "$fresh/usr/share/man/man1/zoriz_edevi_redoz_avediz.1.gz" | sed 's/\\-/-/g' | grep -q -- "$option" \
    || { echo "package: the manual page lacks $option"; exit 1; }
done
echo "package: ok"
