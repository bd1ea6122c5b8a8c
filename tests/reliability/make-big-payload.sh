#!/usr/bin/env bash
# Writes the large payload of the write-fault tests: 3,000,000 bytes of decimal numbers,
# more than the small disk of the mounted tests holds.
set -eu
mkdir -p "$(dirname "$1")"
seq 1 600000 | head -c 3000000 >"$1"
