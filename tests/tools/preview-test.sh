#!/usr/bin/env bash
# orvane-pack --preview on the sample package: five pictures of the window's size, drawn by
# the wizard window, compared with screenshots of the sample installer packed from the same
# package (scripts/shoot-wizard). Pages 0 and 1 look the same in both and are compared
# whole; the later pages differ in their content (the example folders against the test
# prefix's terminals), so there the caption and the banner column are compared.
# Usage: preview-test.sh SOURCE_DIR ORVANE_PACK_EXE SAMPLE_SETUP_EXE WORK_DIR
# Needs WINEPREFIX and DISPLAY (an X display, e.g. Xvfb).
set -euo pipefail
src="$1" pack="$2" setup="$3" work="$4"
: "${WINEPREFIX:?}"
: "${DISPLAY:?the preview opens a window: DISPLAY must name an X display}"
export WINEDEBUG="${WINEDEBUG:--all}"
rm -rf "$work"
mkdir -p "$work"
sample="$src/resources/sample"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

wine "$pack" --preview "Z:$work/preview" --appinfo "Z:$sample/APPINFO" --list "Z:$sample/LIST" \
    --payload "Z:$sample/payload" >"$work/preview.log" 2>&1 || {
    cat "$work/preview.log" >&2
    echo "FAIL: orvane-pack --preview ended with an error" >&2
    exit 1
}
cat "$work/preview.log"
size() { identify -format '%w %h' "$1"; }
# Pixels that differ by more than 5 % in colour, out of all.
differing() { compare -metric AE -fuzz 5% "$1" "$2" null: 2>&1 | awk '{ printf "%d", $1 }' || true; }

# shoot-wizard takes page 0 0.4 s after the window appears; on a loaded machine the window
# may not have painted by then (black areas), so a page 0 that differs is shot anew, up to
# three runs of the installer.
for run in 1 2 3; do
    rm -rf "$work/real"
    "$src/scripts/shoot-wizard" "$setup" "$work/real" 2
    read -r w h <<<"$(size "$work/real/page0.png")"
    [ "$(size "$work/preview/page0.png")" != "$w $h" ] ||
        [ "$(differing "$work/real/page0.png" "$work/preview/page0.png")" -gt $((w * h / 100)) ] ||
        break
    echo "run $run: page 0 of the installer differs from the preview: shot again"
done
read -r width height <<<"$(size "$work/real/page1.png")"
echo "window of the installer: $width x $height"
for page in 0 1 2 3 4; do
    file="$work/preview/page$page.png"
    if [ ! -f "$file" ]; then
        fail "page$page.png was not written"
        continue
    fi
    [ "$(size "$file")" = "$width $height" ] ||
        fail "page$page.png is $(size "$file"), the installer's window $width x $height"
done
[ "$failures" -eq 0 ] || exit 1

# Compares two pictures, or the same rectangle (WxH+X+Y) of both; at most 1 % may differ.
same_picture() {
    local what="$1" a="$2" b="$3" crop="${4:-}" pixels
    if [ -n "$crop" ]; then
        convert "$a" -crop "$crop" +repage "$work/a.png"
        convert "$b" -crop "$crop" +repage "$work/b.png"
        a="$work/a.png" b="$work/b.png"
    fi
    read -r w h <<<"$(size "$a")"
    pixels=$(differing "$a" "$b")
    echo "$what: $pixels of $((w * h)) pixels differ"
    [ "$pixels" -le $((w * h / 100)) ] || fail "$what: $pixels of $((w * h)) pixels differ"
}

same_picture "page 0" "$work/preview/page0.png" "$work/real/page0.png"
same_picture "page 1" "$work/preview/page1.png" "$work/real/page1.png"
# The caption (with the window's icon and the product's title) and the banner column.
border=$(((width - 534) / 2))
top=$((height - 370 - border))
for page in 2 3 4; do
    real="$work/real/page$((page == 2 ? 2 : 1)).png"
    same_picture "page $page caption" "$work/preview/page$page.png" "$real" "${width}x${top}+0+0"
    same_picture "page $page banner" "$work/preview/page$page.png" "$real" "165x315+$border+$top"
done
# The later pages are pages of their own, not copies of the first ones.
for page in 2 3 4; do
    pixels=$(differing "$work/preview/page1.png" "$work/preview/page$page.png")
    [ "$pixels" -gt $((width * height / 100)) ] ||
        fail "page $page shows the same picture as page 1"
done
[ "$failures" -eq 0 ] || exit 1
echo "preview matches the installer"
