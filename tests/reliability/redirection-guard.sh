#!/usr/bin/env bash
# The wizard asks for RedirectionGuard first thing: before it restricts the DLL search and
# before any system DLL beyond the kernel and the C runtime loads, so before its window,
# the search and every file it touches. Wine accepts the request without acting on it and
# notes it on its debug output ("SetProcessMitigationPolicy (16, ...)"), where it also
# notes every DLL it loads: the order of the two shows where the request is made. (Wine
# writes its debug output to the process's own error stream, which a program starting the
# wizard cannot redirect: hence a script.)
# Usage: redirection-guard.sh <wine-exec> <OrvaneWizard.exe>
set -euo pipefail
wine_exec="$1"
exe="$2"
log=$(mktemp /tmp/orv-startup.XXXXXX)
pid=""
cleanup() {
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    rm -f "$log"
}
trap cleanup EXIT

WINEDEBUG=-all,fixme+process,trace+loaddll "$wine_exec" "$exe" >/dev/null 2>"$log" </dev/null &
pid=$!
# The window's DLL loads when the wizard builds its window.
for _ in $(seq 600); do
    grep -q 'Loaded L".*user32\.dll"' "$log" && break
    sleep 0.1
done
sleep 1
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=""

request=$(grep -n 'SetProcessMitigationPolicy (16,' "$log" | head -1 | cut -d: -f1 || true)
if [ -z "$request" ]; then
    echo "FAILED: RedirectionGuard (policy 16) was never requested"
    exit 1
fi
# Only the wizard's main thread: the prefix's own processes write to the same stream.
thread=$(sed -n "${request}p" "$log" | cut -d: -f1)
dll_name() { sed -n 's/.*Loaded L"\(.*\)" at .*/\1/p' | sed 's/.*\\//' | tr 'A-Z' 'a-z'; }
before=$(head -n "$request" "$log" | grep "^$thread:" | dll_name | tr '\n' ' ' || true)
after=$(tail -n "+$request" "$log" | grep "^$thread:" | dll_name | tr '\n' ' ' || true)
echo "mapped before the request: $before"
echo "loaded after it: $after"
status=0
for dll in $before; do
    case "$dll" in
        ntdll.dll | kernel32.dll | kernelbase.dll | msvcrt.dll | *.exe) ;;
        *) echo "FAILED: $dll was loaded before RedirectionGuard was requested"; status=1 ;;
    esac
done
case " $after" in
    *" user32.dll "*) ;;
    *) echo "FAILED: the window's DLL was not seen loading after the request"; status=1 ;;
esac
[ "$status" -ne 0 ] || echo "RedirectionGuard requested before any DLL beyond the kernel and the C runtime"
exit "$status"
