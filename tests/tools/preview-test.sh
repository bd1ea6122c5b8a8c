#!/usr/bin/env bash
# orvane-pack --preview of each kind of package: five pictures of the window's size, drawn
# by the wizard window. The MT4 sample package (LIST) and the second sample for MT4 and MT5
# (LIST and LIST5) are compared with screenshots of their sample installers
# (scripts/shoot-wizard): pages 0 and 1 look the same in both and are compared whole; the
# later pages differ in their content (the example folders against the test prefix's
# terminals), so there the caption and the banner column are compared. The MT5 part of the
# second sample alone (LIST5), which no sample installer carries, is previewed too: its
# pages are the window's size and its page 1 names other platforms than the MT4 one's.
# Usage: preview-test.sh SOURCE_DIR ORVANE_PACK_EXE SAMPLE_SETUP_EXE WORK_DIR [BOTH_SETUP_EXE]
# Needs WINEPREFIX and DISPLAY (an X display, e.g. Xvfb).
set -euo pipefail
src="$1" pack="$2" setup="$3" work="$4" both_setup="${5:-}"
: "${WINEPREFIX:?}"
: "${DISPLAY:?the preview opens a window: DISPLAY must name an X display}"
export WINEDEBUG="${WINEDEBUG:--all}"
rm -rf "$work"
mkdir -p "$work"
sample="$src/resources/sample"
sample5="$src/resources/sample-both"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# preview KIND ARGS...: orvane-pack --preview into $work/KIND/preview.
preview() {
    local kind="$1"
    shift
    mkdir -p "$work/$kind"
    wine "$pack" --preview "Z:$work/$kind/preview" "$@" >"$work/$kind/preview.log" 2>&1 || {
        cat "$work/$kind/preview.log" >&2
        echo "FAIL: orvane-pack --preview of the $kind package ended with an error" >&2
        exit 1
    }
    cat "$work/$kind/preview.log"
}
size() { identify -format '%w %h' "$1"; }
# Pixels that differ by more than 5 % in colour, out of all.
differing() { compare -metric AE -fuzz 5% "$1" "$2" null: 2>&1 | awk '{ printf "%d", $1 }' || true; }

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

# compare KIND SETUP_EXE: the preview of $work/KIND against screenshots of SETUP_EXE.
compare_with() {
    local kind="$1" exe="$2" w_real="$work/$1/real" w_prev="$work/$1/preview"
    echo "== $kind package"
    # shoot-wizard takes page 0 0.4 s after the window appears; on a loaded machine the window
    # may not have painted by then (black areas), so a page 0 that differs is shot anew, up to
    # three runs of the installer.
    for run in 1 2 3; do
        rm -rf "$w_real"
        "$src/scripts/shoot-wizard" "$exe" "$w_real" 2
        read -r w h <<<"$(size "$w_real/page0.png")"
        [ "$(size "$w_prev/page0.png")" != "$w $h" ] ||
            [ "$(differing "$w_real/page0.png" "$w_prev/page0.png")" -gt $((w * h / 100)) ] ||
            break
        echo "run $run: page 0 of the installer differs from the preview: shot again"
    done
    read -r width height <<<"$(size "$w_real/page1.png")"
    echo "window of the installer: $width x $height"
    for page in 0 1 2 3 4; do
        file="$w_prev/page$page.png"
        if [ ! -f "$file" ]; then
            fail "page$page.png was not written"
            continue
        fi
        [ "$(size "$file")" = "$width $height" ] ||
            fail "page$page.png is $(size "$file"), the installer's window $width x $height"
    done

    same_picture "page 0" "$w_prev/page0.png" "$w_real/page0.png"
    same_picture "page 1" "$w_prev/page1.png" "$w_real/page1.png"
    # The caption (with the window's icon and the product's title) and the banner column.
    border=$(((width - 534) / 2))
    top=$((height - 370 - border))
    for page in 2 3 4; do
        real="$w_real/page$((page == 2 ? 2 : 1)).png"
        same_picture "page $page caption" "$w_prev/page$page.png" "$real" "${width}x${top}+0+0"
        same_picture "page $page banner" "$w_prev/page$page.png" "$real" "165x315+$border+$top"
    done
    # The later pages are pages of their own, not copies of the first ones.
    for page in 2 3 4; do
        pixels=$(differing "$w_prev/page1.png" "$w_prev/page$page.png")
        [ "$pixels" -gt $((width * height / 100)) ] ||
            fail "page $page shows the same picture as page 1"
    done
}

preview mt4 --appinfo "Z:$sample/APPINFO" --list "Z:$sample/LIST" --payload "Z:$sample/payload"
compare_with mt4 "$setup"
if [ -n "$both_setup" ]; then
    # One payload folder for both manifests, as a vendor's package folder holds it.
    mkdir -p "$work/both-payload"
    cp "$sample"/payload/* "$sample5"/payload/* "$work/both-payload/"
    preview both --appinfo "Z:$sample5/APPINFO" --list "Z:$sample/LIST" \
        --list5 "Z:$sample5/LIST5" --payload "Z:$work/both-payload"
    compare_with both "$both_setup"
fi
preview mt5 --package "Z:$sample5"
for page in 0 1 2 3 4; do
    [ "$(size "$work/mt5/preview/page$page.png")" = "$(size "$work/mt4/preview/page$page.png")" ] ||
        fail "MT5 page$page.png is not the window's size"
done
pixels=$(differing "$work/mt4/preview/page1.png" "$work/mt5/preview/page1.png")
[ "$pixels" -gt 100 ] || fail "MT5 page 1 shows the MT4 package's page"
[ "$failures" -eq 0 ] || exit 1
echo "preview matches the installer"
