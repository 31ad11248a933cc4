# Shared settings of the build scripts.
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QSP_BUILD_DIR:-$top/build}"
jobs="${QSP_JOBS:-$(nproc)}"

# ccache: shared objects across build folders of this checkout and its worktrees.
# The test programs' precompiled headers are cached only with pch_defines allowed.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$top")}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"

configure_and_build() {
    local dir="$1"; shift
    cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}
