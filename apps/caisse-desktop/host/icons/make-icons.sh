#!/usr/bin/env bash
# Remakes the installer icons beside this script from the application's own
# icon, the one its windows show (the interface's favicon.svg). Needs
# librsvg2-bin, icnsutils and icoutils; building the host does not.
# The committed files are the reference: run this only when the icon changes.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_svg="$here/../../public/favicon.svg"
for tool in rsvg-convert png2icns icotool; do
  command -v "$tool" >/dev/null || { echo "make-icons: $tool is missing (apt-get install librsvg2-bin icnsutils icoutils)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for size in 16 32 48 128 256 512; do
  rsvg-convert --width "$size" --height "$size" --format png --output "$work/$size.png" "$source_svg"
done

cp "$work/32.png" "$here/32x32.png"
cp "$work/128.png" "$here/128x128.png"
cp "$work/256.png" "$here/128x128@2x.png"
png2icns "$here/icon.icns" "$work/16.png" "$work/32.png" "$work/128.png" "$work/256.png" "$work/512.png" >/dev/null
# PNG entries keep the alpha channel exact at every size.
icotool --create --output "$here/icon.ico" "$work/16.png" "$work/32.png" "$work/48.png" --raw="$work/256.png"
