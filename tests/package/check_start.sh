#!/usr/bin/env bash
# Installs the build into a scratch prefix and starts the installed client the
# way a user would: --version, --help and mistyped options without a display,
# the first start that makes the user's program folder (mode 700), a second
# start over a folder of an earlier release that keeps it and reports the
# running version, and starts with --folder and with a Qt option.
#
#   check_start.sh <build-folder> <template-folder (data/)>
set -euo pipefail
build=$1
template=$2
tmp=$(mktemp -d)
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT
fail=0
bad() { echo "FAIL: $*" >&2; fail=1; }

cmake --install "$build" --prefix "$tmp/usr" >/dev/null
exe=$tmp/usr/bin/quillmere
umask 022

# No display at all: help and version still answer.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" --version)
[ "$out" = "Quillmere 1.0" ] || bad "--version printed '$out'"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" --help)
for word in "--folder <dir>" "--version" "--help" ".local/share/quillmere"; do
  grep -qF -- "$word" <<<"$out" || bad "--help lacks $word"
done

# A mistake in the command line: its message and status 1, before any window.
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" "$@" 2>"$tmp/err.log" >/dev/null; }
mistakes=("--bogus|Unknown option 'bogus'"
          "--folder|Missing value after '--folder'"
          "-f|Missing value after '-f'"
          "--folder=|--folder 后面需要一个文件夹"
          "--version --bogus|Unknown option 'bogus'")
for m in "${mistakes[@]}"; do
  args=${m%%|*}
  message=${m#*|}
  status=0
  # shellcheck disable=SC2086
  nodisplay $args || status=$?
  [ "$status" -eq 1 ] || bad "quillmere $args ended with $status: $(cat "$tmp/err.log")"
  grep -qF -- "$message" "$tmp/err.log" || bad "quillmere $args printed '$(cat "$tmp/err.log")'"
done

# Starts the client offscreen in the background until a file appears, then ends it.
start_until() {
  local file=$1; shift
  (cd "$tmp" && exec env QT_QPA_PLATFORM=offscreen HOME="$tmp/home" "$@" >"$tmp/out.log" 2>&1) &
  pid=$!
  for _ in $(seq 200); do
    [ -e "$file" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep 0.5  # the login window is up: the client did not stop at the folder
  kill -0 "$pid" 2>/dev/null || { bad "client ended early: $(cat "$tmp/out.log")"; pid=; return; }
  kill "$pid"; wait "$pid" 2>/dev/null || true
  pid=
}

# First start: the user's data folder is made from the installed template.
data=$tmp/data/quillmere
start_until "$data/xml/INFO_LOGIN.xml" env XDG_DATA_HOME="$tmp/data" "$exe"
for f in config.xml xml/INFO_LOGIN.xml; do
  cmp -s "$template/$f" "$data/$f" || bad "first start: $f not made from the template"
done
[ -d "$data/xml/ZD_Pub" ] || bad "first start: xml/ZD_Pub missing"
[ "$(stat -c %a "$data")" = 700 ] || bad "first start: the data folder has mode $(stat -c %a "$data")"

# Second start over a folder as release 0.9 left it (mode 755, its version and
# its own server in config.xml): what the user has stays, the version is the
# running one, and the folder is closed to others.
cat >"$data/config.xml" <<'XML'
<?xml version="1.0" encoding="GB2312"?>
<config>
  <Product><productId>QUILLMERE-ETAX</productId><versionInfo>0.9</versionInfo></Product>
  <ServerIp><ip>tax.example.cn</ip><port>8443</port></ServerIp>
</config>
XML
chmod 755 "$data"
echo '<Users>mine</Users>' >"$data/xml/INFO_LOGIN.xml"
mkdir -p "$data/xml/taxpayer1" && echo '<index/>' >"$data/xml/taxpayer1/INFO.xml"
rmdir "$data/xml/ZD_Pub"  # made again at start: shows the folder was prepared
start_until "$data/xml/ZD_Pub" env XDG_DATA_HOME="$tmp/data" "$exe"
grep -q '<versionInfo>1.0</versionInfo>' "$data/config.xml" || bad "second start kept the old version: $(cat "$data/config.xml")"
grep -q '<ip>tax.example.cn</ip>' "$data/config.xml" || bad "second start lost the user's server"
[ "$(cat "$data/xml/INFO_LOGIN.xml")" = '<Users>mine</Users>' ] || bad "second start replaced the accounts"
[ -f "$data/xml/taxpayer1/INFO.xml" ] || bad "second start lost a user folder"
[ "$(stat -c %a "$data")" = 700 ] || bad "second start left the data folder with mode $(stat -c %a "$data")"

# Without XDG_DATA_HOME the folder is ~/.local/share/quillmere; --folder names
# another one, relative to where the client was started.
start_until "$tmp/home/.local/share/quillmere/config.xml" env -u XDG_DATA_HOME "$exe"
[ -f "$tmp/home/.local/share/quillmere/xml/INFO_LOGIN.xml" ] || bad "no folder under ~/.local/share"
start_until "$tmp/clients/b/xml/INFO_LOGIN.xml" env XDG_DATA_HOME="$tmp/data" "$exe" --folder clients/b
[ -f "$tmp/clients/b/config.xml" ] || bad "--folder: folder not made"
[ "$(stat -c %a "$tmp/clients/b")" = 755 ] || bad "--folder: mode $(stat -c %a "$tmp/clients/b"), not the umask's"
# Qt's own options pass the reading of the command line.
start_until "$tmp/clients/c/xml/INFO_LOGIN.xml" env -u QT_QPA_PLATFORM "$exe" -platform offscreen -f clients/c

[ $fail -eq 0 ] && echo "installed client checked"
exit $fail
