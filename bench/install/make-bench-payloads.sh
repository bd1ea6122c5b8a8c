#!/usr/bin/env bash
# Writes the two benchmark packages into <out>: their payload files (the sources of the
# CopyFileW runs), their manifests and the resource scripts that build them into
# resource-only DLLs.
#   small: 2000 files of 1200 bytes, spread over five types
#   large: 5 files of 64 MiB
set -euo pipefail
out="$1"
mkdir -p "$out/small" "$out/large"

types=(ea indicator script library include)

head -c $((2000 * 1200)) /dev/urandom >"$out/small.blob"
split -b 1200 -d -a 4 "$out/small.blob" "$out/small/p"
rm "$out/small.blob"
{
    printf 'LIST RCDATA "%s"\n' "$out/small-list.txt"
    for ((i = 0; i < 2000; i++)); do
        printf -v n '%04d' "$i"
        printf 'P%s RCDATA "%s"\n' "$n" "$out/small/p$n"
    done
} >"$out/small.rc"
for ((i = 0; i < 2000; i++)); do
    printf -v n '%04d' "$i"
    printf '%s:p%s File %s.bin\r\n' "${types[i % 5]}" "$n" "$n"
done >"$out/small-list.txt"

for i in 1 2 3 4 5; do
    head -c $((64 * 1024 * 1024)) /dev/urandom >"$out/large/b$i"
done
{
    printf 'LIST RCDATA "%s"\n' "$out/large-list.txt"
    for i in 1 2 3 4 5; do
        printf 'B%s RCDATA "%s"\n' "$i" "$out/large/b$i"
    done
} >"$out/large.rc"
for i in 1 2 3 4 5; do
    printf 'file:b%s Large %s.bin\r\n' "$i" "$i"
done >"$out/large-list.txt"
