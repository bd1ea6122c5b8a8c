#!/usr/bin/env bash
# scripts/check-links on documents made for the test: each kind of broken link is reported
# with its file and line and makes it fail, the links that resolve are not reported (a
# heading's anchor as GitHub spells it, a repeated heading, a link over two lines, a
# folder, a picture), and links inside code are not links. Then the repository's own
# documents, which must all resolve.
# Usage: check-links-test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
root="$1" work="$2"
rm -rf "$work"
mkdir -p "$work/docs/sub"
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
cd "$work"
touch docs/picture.png
cat >docs/other.md <<'MD'
# Other

## Making the package folder: --init

## What Windows shows of the installer: the version resource

## Notes

## Notes
MD
cat >docs/page.md <<'MD'
# A page

Good: [other](other.md), [anchor](other.md#making-the-package-folder---init),
[the version
resource](other.md#what-windows-shows-of-the-installer-the-version-resource), [second
notes](other.md#notes-1), [here](#a-page), [folder](sub), ![picture](picture.png),
[web](https://example.com/missing.md), [mail](mailto:someone@example.com).

[ref]: other.md#notes

Broken: [missing](missing.md)
[bad anchor](other.md#no-such-heading)
[third notes](other.md#notes-2)
![missing picture](missing.png)
[bad own anchor](#nowhere)
[over two
lines](gone.md)
[bad ref]: nothing.md

Code is no link: `[x](code-span.md)`

```
[y](fenced.md)
```
MD
set +e
"$root/scripts/check-links" docs/page.md docs/other.md 2>report.txt
status=$?
set -e
cat report.txt
[ "$status" = 1 ] || fail "exit code $status for broken links, not 1"
expected="docs/page.md:11: missing.md (no such file)
docs/page.md:12: other.md#no-such-heading (no such heading)
docs/page.md:13: other.md#notes-2 (no such heading)
docs/page.md:14: missing.png (no such file)
docs/page.md:15: #nowhere (no such heading)
docs/page.md:16: gone.md (no such file)
docs/page.md:18: nothing.md (no such file)"
got="$(sort -t: -k2,2n report.txt)"
[ "$got" = "$(sort -t: -k2,2n <<<"$expected")" ] || fail "the report is not the broken links alone"

# The files a page links to, for the release bundle.
[ "$("$root/scripts/check-links" --targets docs/page.md | tr '\n' ' ')" = \
    "gone.md missing.md missing.png nothing.md other.md picture.png sub " ] ||
    fail "--targets gives $("$root/scripts/check-links" --targets docs/page.md | tr '\n' ' ')"

"$root/scripts/check-links" || fail "the repository's documents hold broken links"
echo "broken links reported and failing, good links passing; the repository's documents resolve"
