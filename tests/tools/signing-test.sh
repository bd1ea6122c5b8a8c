#!/usr/bin/env bash
# Signing after packing, as the vendor's guide says, with a throwaway code-signing
# certificate made here (openssl) and osslsigncode:
#   1. the bare stub and a packed sample installer are signed and verify;
#   2. pack_tool_tests (SignedInstaller.*) start the signed installer, --show it, pack from
#      the signed stub (an output without certificate table) and refuse the signed installer
#      as a stub;
#   3. the output packed from the signed stub has no signature, and signs and verifies.
# Usage: signing-test.sh ORVANE-PACK.exe STUB.exe PACK_TOOL_TESTS.exe SAMPLE_DIR WORK_DIR
# (WINEPREFIX set to a usable prefix). Wine's output goes to files: the prefix's services
# may hold a pipe open.
set -euo pipefail
tool="$1" stub="$2" tests="$3" sample="$4" work="$5"
wine_exec="$(cd "$(dirname "$0")/../.." && pwd)/scripts/wine-exec" # a display if none is set
rm -rf "$work"
mkdir -p "$work"
cd "$work"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
show() { cat "$@" >&2 || true; }

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Orvane Test Vendor" \
    -addext extendedKeyUsage=codeSigning -keyout key.pem -out cert.pem >openssl.log 2>&1 ||
    { show openssl.log; fail "making the certificate"; }

sign() {
    osslsigncode sign -certs cert.pem -key key.pem -n "Test installer" -h sha256 \
        -in "$1" -out "$2" >"sign-$2.log" 2>&1 || { show "sign-$2.log"; fail "signing $1"; }
}
verify() {
    osslsigncode verify -CAfile cert.pem -in "$1" >"verify-$1.log" 2>&1
}

# 1. A signed stub, and an installer packed from the bare stub, then signed.
sign "$stub" signed-stub.exe
verify signed-stub.exe || { show verify-signed-stub.exe.log; fail "the signed stub does not verify"; }
wine "$tool" --appinfo "Z:$sample/APPINFO" --list "Z:$sample/LIST" --payload "Z:$sample/payload" \
    --company "Orvane Test Vendor" --out "Z:$work/setup.exe" >pack.out 2>pack.err ||
    { show pack.out pack.err; fail "packing the sample"; }
sign setup.exe signed-setup.exe
verify signed-setup.exe ||
    { show verify-signed-setup.exe.log; fail "the signed installer does not verify"; }
echo "signed and verified: signed-stub.exe, signed-setup.exe"

# 2. The Windows side.
ORV_SIGNED_DIR="Z:$work" "$wine_exec" "$tests" --gtest_filter='SignedInstaller.*' \
    >gtest.out 2>gtest.err || { show gtest.out gtest.err; fail "SignedInstaller tests"; }
cat gtest.out
grep -q "PASSED.* 4 tests" gtest.out || fail "the SignedInstaller tests did not all run"

# 3. Packed from a signed stub: unsigned, ready to be signed.
[ -f from-signed-stub.exe ] || fail "from-signed-stub.exe was not written"
if verify from-signed-stub.exe; then
    show verify-from-signed-stub.exe.log
    fail "the output packed from a signed stub still carries a signature"
fi
sign from-signed-stub.exe signed-from-signed-stub.exe
verify signed-from-signed-stub.exe ||
    { show verify-signed-from-signed-stub.exe.log; fail "the re-signed output does not verify"; }
echo "packed from the signed stub: no signature; signed and verified"
