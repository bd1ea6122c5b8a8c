#!/usr/bin/env bash
# Draws the pictures of the packing tests' own package: a banner in other colours than the
# wizard's (165 x 315 JPEG), one of the wrong size, and an icon of three sizes.
set -euo pipefail
out="$1"
mkdir -p "$out"
convert -size 165x315 gradient:'#5a0f2e'-'#e0803a' -quality 90 "$out/banner.jpg"
convert -size 120x80 xc:'#204020' -quality 90 "$out/banner-small.jpg"
convert -size 48x48 xc:none -fill '#e0803a' -draw "circle 24,24 24,4" \
    -define icon:auto-resize=48,32,16 "$out/icon.ico"
