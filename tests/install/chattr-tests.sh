#!/usr/bin/env bash
# Runs the installer tests that need Linux file attributes Wine cannot override even for
# root: an immutable file, an immutable folder holding a writable file, and an append-only
# folder (files can be created in it but not renamed or removed). Exits 77
# (skipped) where chattr cannot be used, for instance on a file system without it.
# Usage: chattr-tests.sh <wine-exec> <install_tests.exe>
set -euo pipefail
wine_exec="$1"
exe="$2"
root=$(mktemp -d /tmp/orv-install-chattr.XXXXXX)
cleanup() {
    chattr -R -i -a "$root" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

for name in immutable-file immutable-folder append-only-folder; do
    mkdir -p "$root/$name/MQL4/Experts"
    printf "the user's previous file" >"$root/$name/MQL4/Experts/Pilot-Pack.ex4"
done
if ! chattr +i "$root/immutable-file/MQL4/Experts/Pilot-Pack.ex4" 2>/dev/null; then
    echo "chattr +i is not available here: skipped"
    exit 77
fi
chattr +i "$root/immutable-folder/MQL4/Experts"
chattr +a "$root/append-only-folder/MQL4/Experts"

export ORV_CHATTR_ROOT="Z:${root//\//\\}"
"$wine_exec" "$exe" --gtest_filter='LinuxAttributeTest.*'
