# Sourced by the host checks: a fresh scratch folder, the installed copy a host builds against, and
# a host program built against it the ordinary way (find_package(ZOLT)).

# fresh_prefix <build dir> <scratch dir> [prefix]: empties the scratch folder and sets $prefix; without
# a prefix the build is installed into the scratch folder first.
fresh_prefix() {
  local build=$1 scratch=$2
  prefix=${3:-}
  # Emptied with everything in it: only ever a folder of the build tree's own.
  case $scratch in
    "$build"/?*) ;;
    *) echo "scratch folder $scratch is not inside the build tree $build" >&2; return 1 ;;
  esac
  rm -rf "$scratch"
  mkdir -p "$scratch"
  if [ -z "$prefix" ]; then
    prefix=$scratch/prefix
    cmake --install "$build" --prefix "$prefix" >/dev/null
  fi
}

# build_host <source dir> <binary dir> <compiler and linker flags> [target]: configures and builds a
# host program against $prefix.
build_host() {
  local source=$1 binary=$2 flags=$3 target=${4:-}
  cmake -S "$source" -B "$binary" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
  if [ -n "$target" ]; then
    cmake --build "$binary" --target "$target" >/dev/null
  else
    cmake --build "$binary" >/dev/null
  fi
}
