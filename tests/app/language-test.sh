#!/usr/bin/env bash
# The built wizard in the display language Wine takes from LC_ALL, end to end: German,
# Japanese and Arabic (those of them the build carries) install unattended with the log in
# their words; /LANG wins over the display language; an unknown tag is exit code 1; /HELP
# names /LANG; the Arabic window is mirrored with the banner picture as it is (its
# screenshot against the English one's).
# Usage: language-test.sh SOURCE_DIR WIZARD_EXE WORK_DIR. Needs WINEPREFIX and DISPLAY.
set -euo pipefail
src="$1" exe="$2" work="$3"
: "${WINEPREFIX:?}"
export WINEDEBUG="${WINEDEBUG:--all}"
rm -rf "$work"
mkdir -p "$work"
c="$WINEPREFIX/drive_c"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# A language's text as its file writes it (escapes kept).
text() { grep -m1 "^$2=" "$src/resources/lang/$1.txt" | cut -d= -f2-; }
# run LOCALE NAME ARGS...: the wizard unattended into C:\lang-NAME, its log in $work/NAME.log,
# its exit code in $status. (Not in a command substitution: a wineserver that Wine starts
# would keep its output open.)
run() {
    local locale="$1" name="$2"
    shift 2
    rm -rf "$c/lang-$name" "$c/lang-$name.log"
    status=0
    LC_ALL="$locale" wine "$exe" /VERYSILENT /SUPPRESSMSGBOXES "/DIR=C:\\lang-$name" "/LOG=C:\\lang-$name.log" "$@" \
        >/dev/null 2>&1 </dev/null || status=$?
    sed -e '1s/^\xEF\xBB\xBF//' -e 's/\r$//' "$c/lang-$name.log" >"$work/$name.log" 2>/dev/null || true
}
# expect_words NAME TAG: the log of the run speaks the language: its first line is the
# language's "Extracting" line, its last line before the outcome the language's "Done".
expect_words() {
    local name="$1" tag="$2" log="$work/$1.log"
    local extracting done
    extracting="$(text "$tag" LogExtracting)"
    extracting="${extracting%%\{File\}*}"
    done="$(text "$tag" LogDone)"
    [ "$(head -n 1 "$log")" = "${extracting}C:\\lang-$name\\experts\\Pilot-Pack.ex4" ] ||
        fail "$name: the first line is not $tag's: $(head -n 1 "$log")"
    [ "$(tail -n 2 "$log" | head -n 1)" = "$done" ] ||
        fail "$name: the last line is not $tag's \"$done\": $(tail -n 2 "$log" | head -n 1)"
    [ -f "$c/lang-$name/experts/Pilot-Pack.ex4" ] || fail "$name: nothing installed"
}

tested=0
for pair in de_DE.UTF-8:de ja_JP.UTF-8:ja ar_SA.UTF-8:ar; do
    locale="${pair%%:*}" tag="${pair##*:}"
    if [ ! -f "$src/resources/lang/$tag.txt" ]; then
        echo "no $tag.txt: $locale not tested"
        continue
    fi
    tested=$((tested + 1))
    run "$locale" "$tag"
    [ "$status" = 0 ] || fail "$tag: exit code $status"
    expect_words "$tag" "$tag"
    echo "$tag: $(head -n 1 "$work/$tag.log")"
done
[ "$tested" -gt 0 ] || fail "none of de, ja, ar is in resources/lang"

# /LANG over the display language, in any letter case; English by its tag.
other=$(ls "$src/resources/lang" | grep -v -x en.txt | head -n 1)
other="${other%.txt}"
run ja_JP.UTF-8 forced "/LANG=$(echo "$other" | tr '[:lower:]' '[:upper:]')"
[ "$status" = 0 ] || fail "/LANG=$other: exit code $status"
expect_words forced "$other"
run de_DE.UTF-8 english /LANG=en
[ "$status" = 0 ] || fail "/LANG=en: exit code $status"
expect_words english en
# An unknown tag: exit code 1, nothing installed, the reason in the log.
run de_DE.UTF-8 unknown /LANG=xx
[ "$status" = 1 ] || fail "/LANG=xx: exit code $status, not 1"
[ ! -e "$c/lang-unknown" ] || fail "/LANG=xx installed"
grep -q "Unknown language: /LANG=xx" "$work/unknown.log" || fail "/LANG=xx: $(cat "$work/unknown.log")"
# /HELP names the switch and the languages.
rm -f "$c/lang-help.log"
LC_ALL=C.UTF-8 wine "$exe" /HELP /SUPPRESSMSGBOXES /SILENT '/LOG=C:\lang-help.log' >/dev/null 2>&1 </dev/null || true
grep -q "/LANG=tag" "$c/lang-help.log" || fail "/HELP does not name /LANG"
grep -q "this wizard's languages: en, " "$c/lang-help.log" || fail "/HELP does not list the languages"

# The Arabic window: mirrored, the banner at the right drawn as the English window draws it.
if [ -f "$src/resources/lang/ar.txt" ]; then
    LC_ALL=C.UTF-8 "$src/scripts/shoot-wizard" "$exe" "$work/en-shots" 1 >/dev/null
    LC_ALL=ar_SA.UTF-8 RTL=1 "$src/scripts/shoot-wizard" "$exe" "$work/ar-shots" 1 >/dev/null
    size=$(identify -format '%w %h' "$work/en-shots/page1.png")
    width=${size% *} height=${size#* }
    border=$(((width - 534) / 2))
    top=$((height - 370 - border))
    # The picture above the banner labels: at the left in English, at the right in Arabic.
    convert "$work/en-shots/page1.png" -crop "165x220+${border}+${top}" +repage "$work/banner-en.png"
    convert "$work/ar-shots/page1.png" -crop "165x220+$((border + 534 - 165))+${top}" +repage \
        "$work/banner-ar.png"
    differing=$(compare -metric AE "$work/banner-en.png" "$work/banner-ar.png" null: 2>&1 || true)
    [ "$differing" = 0 ] || fail "the Arabic window's banner differs from the English one's: $differing pixels"
    # Where English has its picture, Arabic has the page area (white).
    convert "$work/ar-shots/page1.png" -crop "165x220+${border}+${top}" +repage "$work/left-ar.png"
    mean=$(convert "$work/left-ar.png" -colorspace gray -format '%[fx:mean*1000]' info: | cut -d. -f1)
    [ "$mean" -gt 900 ] || fail "the Arabic window's left is not its page area (mean $mean)"
fi
[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "languages end to end: passed"
