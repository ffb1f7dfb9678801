#!/usr/bin/env bash
# Builds the Debian package from a finished build tree and checks it without
# installing it: its file list, its dependencies, its version, the desktop entry,
# the program-folder template it carries, its documentation (copyright,
# changelog, manual page), its maintainer, and that lintian finds no error.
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
          /usr/share/applications/quillmere.desktop
          /usr/share/doc/quillmere/copyright
          /usr/share/doc/quillmere/changelog.Debian.gz
          /usr/share/man/man1/quillmere.1.gz)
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
      /usr/share/icons/hicolor/*/apps/quillmere.png | /usr/share/doc/quillmere/copyright | \
      /usr/share/doc/quillmere/changelog.Debian.gz | /usr/share/man/man1/quillmere.1.gz) ;;
    *) bad "unexpected file $f" ;;
  esac
done <<<"$files"

# Dependencies: the runtime libraries, a CJK font and Qt's Chinese
# translations, never Java or a test tool.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for p in libqt6widgets6 libqt6gui6 libqt6core6 libxml2 'libcurl4[^ ,]*' libgmp10 libuuid1 libsodium23 \
         fonts-wqy-microhei qt6-translations-l10n; do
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

# The maintainer is a real address, not a placeholder host.
maintainer=$(dpkg-deb -f "$deb" Maintainer)
echo "Maintainer: $maintainer"
grep -Eq '^[^<>]+ <[^@<> ]+@[^@<> ]+\.[a-z]+>$' <<<"$maintainer" || bad "maintainer '$maintainer' is no name and address"
grep -Eqi '@(localhost|[^>]*\.(localdomain|local|invalid|test|example)|(.*\.)?example\.(com|org|net))>' <<<"$maintainer" &&
  bad "maintainer address '$maintainer' is a placeholder"

# Documentation: a machine-readable copyright file, a changelog whose newest
# entry is this version, and a manual page that man renders without warnings.
doc="$out/root/usr/share/doc/quillmere"
head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  bad "copyright file is not machine-readable"
newest=$(gzip -dc "$doc/changelog.Debian.gz" | head -1)
[[ "$newest" == "quillmere ($version) "* ]] || bad "newest changelog entry '$newest' is not version $version"
manpage="$out/root/usr/share/man/man1/quillmere.1.gz"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null) || bad "man cannot show quillmere(1)"
[ -z "$warnings" ] || bad "manual page warnings: $warnings"
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$manpage" 2>/dev/null)
for word in 'quillmere - ' '--folder dir' '--version' '.local/share/quillmere' 'mode 700' \
            'xml/INFO_LOGIN.xml' 'xml/ZD_Pub/' 'config.xml' 'EXIT STATUS'; do
  grep -qF -- "$word" <<<"$text" || bad "manual page lacks '$word'"
done

# lintian: no error (warnings are shown, not failed on).
if command -v lintian >/dev/null; then
  lintian --fail-on error --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1 || {
    cat "$out/lintian.log" >&2
    bad "lintian reports errors"
  }
  sed 's/^/lintian: /' "$out/lintian.log"
else
  bad "lintian is not installed (scripts/setup installs it)"
fi

[ $fail -eq 0 ] && echo "package $(basename "$deb") checked"
exit $fail
