# Configuring and building with the presets of CMakePresets.json (win64, win32, native,
# fuzz); sourced by the scripts.
#   orv_configure PRESET [BUILD_DIR]   configures BUILD_DIR (default build/PRESET) with the
#       preset; CMake's output goes to BUILD_DIR.configure.log, shown when configuring
#       fails. CMake takes the compiler launchers from the environment itself
#       (CMAKE_CXX_COMPILER_LAUNCHER=ccache ...) when a build folder is first configured.
#   orv_build BUILD_DIR JOBS [TARGET...]   builds (everything, or the targets); progress
#       lines are left out, compiler messages and errors stay.
orv_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

orv_configure() {
    local preset="$1" dir="${2:-$orv_root/build/$1}"
    mkdir -p "$(dirname "$dir")"
    cmake -S "$orv_root" --preset "$preset" -B "$dir" >"$dir.configure.log" 2>&1 ||
        { cat "$dir.configure.log"; return 1; }
}

orv_build() {
    local dir="$1" jobs="$2"
    shift 2
    local targets=()
    [ $# -eq 0 ] || targets=(--target "$@")
    cmake --build "$dir" "${targets[@]}" -j "$jobs" 2>&1 | { grep -v -E '^\[ *[0-9]+%\]' || true; }
}
