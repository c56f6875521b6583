# Sourced by the build scripts: one compiler cache shared by every checkout of the project
# (paths inside the tree hashed relative to it, precompiled headers allowed).
root=${root:?}
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
