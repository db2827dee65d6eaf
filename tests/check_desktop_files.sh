#!/usr/bin/env bash
# Installs the desktop component of a build into a scratch prefix and checks
# what a desktop reads: the launcher entry and the metainfo pass their
# validators, and every hicolor icon is there at its nominal size.
set -euo pipefail

build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --component desktop --prefix "$prefix" >/dev/null
share="$prefix/share"
id=org.quillbox.Quillbox

desktop-file-validate "$share/applications/$id.desktop"
# --no-net: the check must not depend on reaching the home page.
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml"

test -f "$share/icons/hicolor/scalable/apps/$id.svg" || { echo "missing scalable icon" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256; do
  png="$share/icons/hicolor/${size}x${size}/apps/$id.png"
  test -f "$png" || { echo "missing $png" >&2; exit 1; }
  # Width and height of the PNG header's IHDR chunk.
  read -r w h < <(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]))' "$png")
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || { echo "$png is ${w}x${h}, not ${size}x${size}" >&2; exit 1; }
done
echo "desktop files valid"
