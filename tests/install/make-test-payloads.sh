#!/usr/bin/env bash
# Writes the payload and manifest files that the installer tests build into resources.
set -euo pipefail
out="$1"
mkdir -p "$out"

# 1200 bytes through every byte value, NUL, CR, LF and Ctrl-Z among them: nothing may be
# translated on the way from the resource to the file.
block=""
for ((i = 0; i < 1200; i++)); do
    printf -v hex '%02x' $(((i * 37 + 11) & 255))
    block+="\\x$hex"
done
printf "$block" >"$out/ea1.bin"

printf 'Just a text file for test' >"$out/file1.txt"
: >"$out/empty.bin"
# Larger than several write chunks, and not a multiple of any.
head -c $((9 * 1024 * 1024 + 123)) /dev/urandom >"$out/big.bin"

# The sample manifest: ANSI, CR LF after every line.
printf 'ea:ea1 Pilot-Pack.ex4\r\nea:ea2 Pilot-Pack2.ex4\r\nlibrary:dll1 Pilot-Pack.dll\r\nfile:file1 Pilot-Pack.txt\r\n' \
    >"$out/list.txt"

# A manifest in UTF-16LE with its byte-order mark, an empty line and non-ASCII names.
{
    printf '\xff\xfe'
    printf 'ea:ea1 Caf\xc3\xa9 \xe2\x82\xac.ex4\r\n\r\nfile:file1 \xc3\x9cber\\Daten.txt\n' |
        iconv -f UTF-8 -t UTF-16LE
} >"$out/list-utf16.txt"

# The MT5 manifest of the same package: ANSI, a type MT4 does not have.
printf 'ea:ea1 Pilot-Pack.ex5\r\nlibrary:dll1 Pilot-Pack64.dll\r\nservice:file1 Pilot-Watch.ex5\r\n' \
    >"$out/list5.txt"

# The second package's MT5 manifest: UTF-8 with its byte-order mark.
printf '\xef\xbb\xbfea:ea1 Caf\xc3\xa9 \xe2\x82\xac.ex5\r\n' >"$out/list5-utf8.txt"
