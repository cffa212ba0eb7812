#!/usr/bin/env bash
# Every shared library the program links directly (its NEEDED entries) comes
# from a Debian source package that the built-in notices list, so none of
# them ships without its licence text. Usage:
#   linked_libraries_test.sh PROGRAM NOTICES
set -euo pipefail
program=$1
notices=$2

# The source package a file was installed by, empty when dpkg does not know it.
source_of_file() {
  local pkg
  pkg=$(dpkg -S "$1" 2>/dev/null | head -n 1 | cut -d: -f1 || true)
  [ -n "$pkg" ] || pkg=$(dpkg -S "$(realpath "$1")" 2>/dev/null | head -n 1 | cut -d: -f1 || true)
  [ -n "$pkg" ] && dpkg-query -W -f='${source:Package}' "$pkg"
}

# The packages of the notices' package lists: "label version (Debian pkg)".
listed=$(awk '/===PACKAGES===/ { on = 1; next } /===TEXT===/ { on = 0 } on' "$notices" |
  sed -n 's/.*(Debian \([^)]*\))$/\1/p' | sort -u |
  while read -r pkg; do dpkg-query -W -f='${source:Package}\n' "$pkg"; done | sort -u)
cache=$(ldconfig -p)

needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || { echo "FAIL: $program names no shared library"; exit 1; }
missing=0
for so in $needed; do
  path=$(awk -v s="$so" '$1 == s && /x86-64/ { print $NF; exit }' <<<"$cache")
  [ -n "$path" ] || { echo "FAIL: $so is not in the linker cache"; missing=1; continue; }
  src=$(source_of_file "$path")
  [ -n "$src" ] || { echo "FAIL: no package installed $path"; missing=1; continue; }
  if grep -qx "$src" <<<"$listed"; then
    echo "ok: $so ($src)"
  else
    echo "FAIL: $so comes from $src, which the licence notices do not list"
    missing=1
  fi
done
exit $missing
