#!/usr/bin/env bash
# Runs the write-fault tests that need folders only Linux can make: a small disk that
# fills up (tmpfs of 2 MiB) and a read-only volume (a read-only bind mount) holding a
# user's file and an empty terminal folder. Needs root and mount; exits 77 (skipped)
# where they cannot be used, for instance in a container without the right to mount.
# Usage: mounted-faults.sh <wine-exec> <reliability_faults_test.exe>
set -euo pipefail
wine_exec="$1"
exe="$2"
root=$(mktemp -d /tmp/orv-reliability-mounts.XXXXXX)
small="$root/small-disk"
readonly_root="$root/read-only"
cleanup() {
    umount "$readonly_root" 2>/dev/null || true
    umount "$small" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

mkdir -p "$small" "$readonly_root/MT4/MQL4/Experts" "$readonly_root/Empty/MQL4"
printf "the user's previous file" >"$readonly_root/MT4/MQL4/Experts/Pilot-Pack.ex4"
if ! mount -t tmpfs -o size=2m,mode=0777 orv-small-disk "$small" 2>/dev/null; then
    echo "cannot mount a tmpfs here: skipped"
    exit 77
fi
if ! mount --bind "$readonly_root" "$readonly_root" 2>/dev/null ||
    ! mount -o remount,bind,ro "$readonly_root" 2>/dev/null; then
    echo "cannot make a read-only bind mount here: skipped"
    exit 77
fi
if touch "$readonly_root/probe" 2>/dev/null; then
    echo "the read-only mount is writable: skipped"
    exit 77
fi

to_windows() { echo "Z:${1//\//\\}"; }
export ORV_SMALL_DISK ORV_READONLY_ROOT
ORV_SMALL_DISK=$(to_windows "$small")
ORV_READONLY_ROOT=$(to_windows "$readonly_root")
"$wine_exec" "$exe" --gtest_filter='MountedFaults.*'
