#!/usr/bin/env bash
# Walks generated Program Files trees with the wizard's directory tree scanner under Wine
# and prints, for each, the directories entered, the time and the memory of the walk. The
# trees are made from the Linux side (fast) in a temporary folder, reused while their
# shape is unchanged, and removed with --clean.
#   wide-22k   10 vendors x 20 products x 10 folders x 10 subfolders   (22,210 directories)
#   wide-222k  the same with 100 vendors                              (222,100 directories)
#   deep-200   one chain 200 folders deep (paths of about 1,400 characters)
#   flat-50k   one folder that holds 50,000 folders
#   links-14   14 levels, each holding two directory links to the next level: no cycle,
#              but 2^15 - 1 paths, every one of which the walk enters
# Usage: bench/reliability/big-tree.sh [--clean]   (BUILD_DIR overrides build/win64,
#        TREE_DIR the folder of the trees, default /tmp/orv-big-trees)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build/win64}"
trees="${TREE_DIR:-/tmp/orv-big-trees}"
if [ "${1:-}" = "--clean" ]; then
    rm -rf "$trees"
    exit 0
fi

source "$root/scripts/lib/cmake.sh"
orv_configure win64 "$build"
orv_build "$build" "${JOBS:-2}" big_tree_bench

# Starts a tree afresh unless it was made completely before (its ".done" mark); fails when
# the tree is already there.
fresh_tree() {
    [ -f "$1.done" ] && return 1
    rm -rf "$1"
    mkdir -p "$1"
}

# A Program Files tree: vendors, products, folders, subfolders; a terminal.exe in every
# product of every tenth vendor.
make_wide() {
    local dir="$1" vendors="$2"
    fresh_tree "$dir" || return 0
    for ((v = 1; v <= vendors; v++)); do
        mkdir -p "$dir/Vendor $v/Product "{1..20}/Folder{1..10}/Sub{1..10}
        if ((v % 10 == 1)); then
            for ((p = 1; p <= 20; p++)); do : >"$dir/Vendor $v/Product $p/terminal.exe"; done
        fi
    done
    touch "$dir.done"
}
make_deep() {
    local dir="$1" levels="$2"
    fresh_tree "$dir" || return 0
    local path="$dir"
    for ((i = 1; i <= levels; i++)); do path="$path/level$i"; done
    mkdir -p "$path"
    : >"$path/terminal.exe"
    touch "$dir.done"
}
make_flat() {
    local dir="$1" count="$2"
    fresh_tree "$dir" || return 0
    (cd "$dir" && seq -f "Folder %06g" 1 "$count" | xargs -d '\n' mkdir)
    touch "$dir.done"
}
make_links() {
    local dir="$1" levels="$2"
    fresh_tree "$dir" || return 0
    for ((i = 0; i <= levels; i++)); do mkdir -p "$dir/level$i"; done
    for ((i = 0; i < levels; i++)); do
        ln -s "../level$((i + 1))" "$dir/level$i/a"
        ln -s "../level$((i + 1))" "$dir/level$i/b"
    done
    touch "$dir.done"
}
mkdir -p "$trees"
make_wide "$trees/wide-22k" 10
make_wide "$trees/wide-222k" 100
make_deep "$trees/deep-200" 200
make_flat "$trees/flat-50k" 50000
make_links "$trees/links-14" 14

export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
"$root/scripts/wine-prefix" "$WINEPREFIX" >/dev/null
out="$build/bench/reliability/big_tree_bench.txt"
mkdir -p "$(dirname "$out")"
: >"$out"
for tree in wide-22k wide-222k deep-200 flat-50k links-14/level0; do
    # Wine output goes to a file: the prefix's first process can keep a pipe open.
    path="$trees/$tree"
    "$root/scripts/wine-exec" "$build/bench/reliability/big_tree_bench.exe" \
        "Z:${path//\//\\}" "${tree%%/*}" >>"$out" 2>&1 </dev/null
done
cat "$out"
