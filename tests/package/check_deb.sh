#!/usr/bin/env bash
# Builds the Debian package from a finished build tree and checks it without
# installing it: its file list, its dependencies, its version, the desktop entry
# and the program-folder template it carries.
#
#   check_deb.sh <build-folder> <template-folder (data/)>
set -euo pipefail
build=$1
template=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail=0
bad() { echo "FAIL: $*" >&2; fail=1; }

(cd "$build" && cpack -G DEB --config CPackConfig.cmake -B "$out" >"$out/cpack.log" 2>&1) ||
  { cat "$out/cpack.log" >&2; exit 1; }
deb=$(ls "$out"/quillmere_*.deb)
files=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's#^\./#/#')

# What must be there: the executable, every picture the build drew, the
# template, the desktop entry and the icon in each size.
expected=(/usr/bin/quillmere
          /usr/share/quillmere/template/config.xml
          /usr/share/quillmere/template/xml/INFO_LOGIN.xml
          /usr/share/applications/quillmere.desktop)
for size in 48 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/quillmere.png")
done
for pic in "$build"/quillmere/images/*.jpg; do
  expected+=("/usr/share/quillmere/images/$(basename "$pic")")
done
for f in "${expected[@]}"; do
  grep -qxF "$f" <<<"$files" || bad "missing $f"
done
# Nothing else: no test or build program, no user data, nothing outside these places.
while read -r f; do
  case "$f" in
    */) ;;  # folders
    /usr/bin/quillmere | /usr/share/quillmere/images/*.jpg | /usr/share/quillmere/template/config.xml | \
      /usr/share/quillmere/template/xml/INFO_LOGIN.xml | /usr/share/applications/quillmere.desktop | \
      /usr/share/icons/hicolor/*/apps/quillmere.png) ;;
    *) bad "unexpected file $f" ;;
  esac
done <<<"$files"

# Dependencies: the runtime libraries and a CJK font, never Java or a test tool.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for p in libqt6widgets6 libqt6gui6 libqt6core6 libxml2 'libcurl4[^ ,]*' libgmp10 libuuid1 \
         fonts-wqy-microhei; do
  grep -Eq "(^|[ ,|])$p( |,|$)" <<<"$depends" || bad "Depends lacks $p"
done
for p in java jdk jre axis jetty gtest gmock googletest benchmark tinyproxy xvfb; do
  grep -qi "$p" <<<"$depends" && bad "Depends names $p"
done

# The package version is the client version the template's config.xml reports.
version=$(dpkg-deb -f "$deb" Version)
configured=$(sed -n 's#.*<versionInfo>\(.*\)</versionInfo>.*#\1#p' "$template/config.xml")
[ "$version" = "$configured" ] || bad "package version $version, config.xml says $configured"

# The packaged template is the one in the source tree, and the desktop entry
# starts the installed executable with the installed icon.
mkdir "$out/root"
dpkg-deb -x "$deb" "$out/root"
for f in config.xml xml/INFO_LOGIN.xml; do
  cmp -s "$template/$f" "$out/root/usr/share/quillmere/template/$f" || bad "template $f differs"
done
desktop="$out/root/usr/share/applications/quillmere.desktop"
for line in 'Type=Application' 'Exec=quillmere' 'Icon=quillmere' 'Name=Quillmere' 'Name\[zh_CN\]=.+'; do
  grep -Eqx "$line" "$desktop" || bad "desktop entry lacks $line"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || bad "desktop entry does not validate"
fi
file "$out/root/usr/share/icons/hicolor/256x256/apps/quillmere.png" 2>/dev/null | grep -q '256 x 256' ||
  { command -v file >/dev/null && bad "256 icon is not a 256 x 256 PNG"; }

[ $fail -eq 0 ] && echo "package $(basename "$deb") checked"
exit $fail
