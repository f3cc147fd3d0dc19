# Sourced by the build scripts: compiles through ccache when it is there. The windows and
# windows-release presets compile the same sources with the same flags, so the release build
# of a test run is mostly cache hits. A cache the caller set up already is left as it is.
pelorin_compiler_cache() {
  local root=$1
  command -v ccache >/dev/null 2>&1 || return 0
  [[ -n ${CMAKE_CXX_COMPILER_LAUNCHER:-} ]] && return 0
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
  export CCACHE_DIR=${CCACHE_DIR:-$root/build/ccache}
  # Paths below the clone are hashed relative to it, and the build folder is not hashed: both
  # Windows build folders sit at the same depth, so the debug information's relative paths hold.
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
  # The tests' precompiled header: without these ccache compiles every test source itself.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
}
