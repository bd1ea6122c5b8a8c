#!/usr/bin/env bash
# scripts/release as a vendor downloads its bundle: what the zip holds (the two pairs of
# executables for their machines, the guide made from docs/vendor-guide.md with the files
# it links to, the example, checksums that hold) and the same bytes from two runs, with
# the tool and the stub linked anew in between.
# Usage: release-test.sh SOURCE_DIR BUILD_ROOT WORK_DIR   (BUILD_ROOT holds win64/, win32/)
set -euo pipefail
root="$1" builds="$2" work="$3"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
export ORV_BUILD_ROOT="$builds" SOURCE_DATE_EPOCH=1700000000 # 2023-11-14 22:13:20 UTC
version="$(sed -n 's/^project(OrvaneWizard VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
name="orvane-wizard-$version"
zip="$name-windows.zip"

"$root/scripts/release" --out "$work/first" >first.log 2>&1 || { cat first.log; fail "first run"; }
[ -f "first/$zip" ] || fail "no first/$zip"
for t in win64 win32; do
    rm -f "$builds/$t/orvane-pack.exe" "$builds/$t/OrvaneWizardStub.exe"
done
"$root/scripts/release" --out "$work/second" >second.log 2>&1 || { cat second.log; fail "second run"; }
for t in win64 win32; do
    for exe in orvane-pack.exe OrvaneWizardStub.exe; do
        [ -f "$builds/$t/$exe" ] || fail "$t/$exe was not linked anew"
    done
done
cmp "first/$zip" "second/$zip" || fail "two runs gave different archives"
echo "two runs, relinked: the same $zip ($(stat -c %s "first/$zip") bytes)"

# The entries, in this order, every one with the time SOURCE_DATE_EPOCH.
expected="$(
    {
        printf '%s\n' OrvaneWizardStub.exe SHA256SUMS VENDOR-GUIDE.md orvane-pack.exe \
            x86/OrvaneWizardStub.exe x86/orvane-pack.exe \
            pack-window.png preview-page3.png rebranded.png unattended.md \
            wizard-page2-ar.png wizard-page2-ja.png wizard-page2-pt-BR.png wizard-page2-ru.png
        (cd "$root/resources/sample" && find . -type f | sed 's|^\./|example/|')
    } | LC_ALL=C sort | sed "s|^|$name/|"
)"
[ "$(unzip -Z1 "first/$zip")" = "$expected" ] ||
    { unzip -Z1 "first/$zip"; fail "the archive does not hold what it should"; }
times="$(unzip -Z -T "first/$zip" | awk '/^-/ { print $7 }' | sort -u)"
[ "$times" = "20231114.221320" ] || fail "entry times are not SOURCE_DATE_EPOCH: $times"

unzip -q "first/$zip" -d unpacked
cd "unpacked/$name"
sha256sum --quiet -c SHA256SUMS || fail "SHA256SUMS does not hold"
[ "$(cut -c67- SHA256SUMS)" = "$(find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort)" ] ||
    fail "SHA256SUMS does not list every other file"
diff -r example "$root/resources/sample" || fail "the example is not the sample package"
for exe in orvane-pack.exe OrvaneWizardStub.exe; do
    cmp "$exe" "$builds/win64/$exe" && cmp "x86/$exe" "$builds/win32/$exe" ||
        fail "$exe is not the build's"
    x86_64-w64-mingw32-objdump -f "$exe" | grep -q "file format pei-x86-64" ||
        fail "$exe is not an x86_64 program"
    i686-w64-mingw32-objdump -f "x86/$exe" | grep -q "file format pei-i386" ||
        fail "x86/$exe is not an i686 program"
    for file in "$exe" "x86/$exe"; do
        # The link time of the COFF header (offset 8 behind "PE\0\0") is 0.
        pe=$(od -An -tu4 -j60 -N4 "$file" | tr -d ' ')
        stamp=$(od -An -tu4 -j$((pe + 8)) -N4 "$file" | tr -d ' ')
        [ "$stamp" = 0 ] || fail "$file carries a link time ($stamp)"
    done
done

guide=VENDOR-GUIDE.md
head -1 "$guide" | grep -qF "Orvane Wizard $version" || fail "the guide does not name the version"
# The guide is docs/vendor-guide.md whole, its title aside; the files it links to lie
# beside it, the same bytes as in docs/, and every link of the bundle's pages resolves.
tail -n +2 "$guide" | cmp -s - <(tail -n +2 "$root/docs/vendor-guide.md") ||
    fail "the guide is not docs/vendor-guide.md"
for file in pack-window.png preview-page3.png rebranded.png unattended.md wizard-page2-ar.png \
    wizard-page2-ja.png wizard-page2-pt-BR.png wizard-page2-ru.png; do
    cmp -s "$file" "$root/docs/$file" || fail "$file is not docs/$file"
done
"$root/scripts/check-links" "$guide" unattended.md || fail "a link of the bundle's guide does not resolve in it"
for part in "never been run" "x86\\OrvaneWizardStub.exe" "## The package folder" "## APPINFO" \
    "signtool sign" "osslsigncode sign" "osslsigncode verify" "--company" "/SUPPRESSMSGBOXES"; do
    grep -qF -- "$part" "$guide" || fail "the guide lacks \"$part\""
done
grep -qF -- "InstallerSwitches" unattended.md || fail "unattended.md lacks the package managers' values"
for part in "<!--" "orv_pack_wizard" "](docs/" "](../"; do
    ! grep -qF -- "$part" "$guide" unattended.md || fail "the bundle's guide holds \"$part\" (not for vendors)"
done

# The bundled tool names the version the bundle is named after.
wine orvane-pack.exe --version >version.out 2>version.err </dev/null || { cat version.err; fail "--version"; }
[ "$(tr -d '\r' <version.out)" = "orvane-pack $version" ] || fail "--version says $(cat version.out)"
echo "contents: $(unzip -Z1 "$work/first/$zip" | wc -l) files, checksums, guide and versions as they should be"
