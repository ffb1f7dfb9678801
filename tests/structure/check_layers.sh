#!/usr/bin/env bash
# Fails when an #include of src/ runs against the layers. From the ground up:
#   base; store; server and engine (each on base and store); ui and print (on
#   base, store and engine); returns, statements, persontax, insurance and
#   queries (on all of those); app on top.
# A window file of a lower folder (*_form, *_forms, *_dlg) may also use ui and
# print. The insurance lists are the return lists fed with their own tables,
# so insurance may use returns. The logic library (quillmere_core) includes no Qt.
set -euo pipefail
src="${1:-$(cd "$(dirname "$0")/../../src" && pwd)}"
cd "$src"

below() {
  case "$1" in
    base) echo "" ;;
    store) echo "base" ;;
    server|engine) echo "base store" ;;
    ui|print) echo "base store engine" ;;
    returns|statements|persontax|queries) echo "base store server engine ui print" ;;
    insurance) echo "base store server engine ui print returns" ;;
    app) echo "base store server engine ui print returns statements persontax insurance queries" ;;
    *) echo "" ;;
  esac
}

bad=0
while IFS= read -r line; do
  file=${line%%:*}
  from=${file%%/*}
  include=$(sed -E 's/.*#include "([^"]*)".*/\1/' <<<"$line")
  to=${include%%/*}
  { [ "$to" = "$include" ] || [ "$from" = "$to" ]; } && continue
  [[ " $(below "$from") " == *" $to "* ]] && continue
  case "$(basename "$file")" in
    *_form.*|*_forms.*|*_dlg.*) { [ "$to" = ui ] || [ "$to" = print ]; } && continue ;;
  esac
  echo "against the layers: $line"
  bad=1
done < <(grep -n '#include "' -r --include='*.h' --include='*.cpp' . | sed 's#^\./##')

# The logic library: the sources CMake lists for quillmere_core include no Qt.
core=$(sed -n '/^add_library(quillmere_core/,/^)/p' CMakeLists.txt | grep -E '^\s+[a-z_]+/' | tr -d ' ')
for f in $core; do
  for g in "$f" "${f%.cpp}.h"; do
    [ -f "$g" ] || continue
    if grep -qE '#include <Q' "$g"; then echo "Qt in the logic library: $g"; bad=1; fi
  done
done
exit "$bad"
