#!/usr/bin/env bash
# An outside user of the library, tested: builds the user program the way METHOD says and
# runs it. Everything happens in a scratch folder, removed at the end.
# Usage: outside_user.sh METHOD BUILD_DIR VERSION [COMPILER_FLAG...]
#   METHOD      find_package (a CMake project against the build installed into a scratch
#               prefix), pkg-config (one compiler command against that prefix),
#               subproject (a CMake project that holds the sources as a subfolder, which must
#               build into its own binary folder and build no tests of its own), or
#               library_only (the same with TARVELIX_LIBRARY_ONLY, configured where
#               pkg-config finds neither ENet, libsodium nor xxHash), or archive_names (the
#               installed archives define no name outside namespace tarvelix)
#   BUILD_DIR   the build tree to install (or, for subproject, to take the sources from)
#   VERSION     the version the package and the programs must report
#   COMPILER_FLAG...  flags the library was built with that a program must share (the
#               sanitizers)
set -euo pipefail
if [[ $# -lt 3 ]]; then
  echo "Usage: outside_user.sh METHOD BUILD_DIR VERSION [COMPILER_FLAG...]" >&2
  exit 2
fi
method=$1 build=$2 version=$3
shift 3
flags="$*"
here=$(cd "$(dirname "$0")" && pwd)

# A tool this test needs: under CI its absence is a failure, elsewhere the test is skipped.
need() {
  command -v "$1" >/dev/null && return
  echo "outside_user.sh: $1 is missing (scripts/install-dependencies installs it)"
  [[ -n ${CI:-} ]] && exit 1
  exit 77
}
need "${CXX:-c++}"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvelix-outside-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
if [[ $method != subproject && $method != library_only ]]; then
  cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
    { cat "$scratch/install.log"; exit 1; }
fi

case $method in
  archive_names)
    mapfile -t archives < <(find "$prefix" -name 'libtarvelix_*.a' | sort)
    [[ ${#archives[@]} -ge 5 ]] || { echo "the install holds ${#archives[@]} archives"; exit 1; }
    "$here/archive_names.sh" "${archives[@]}"
    exit
    ;;
  find_package)
    cmake -S "$here/find_package" -B "$scratch/build" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="$flags" -DEXPECTED_VERSION="$version" \
      -DUSER_PROGRAM="$here/user_program.cpp" >"$scratch/configure.log" ||
      { cat "$scratch/configure.log"; exit 1; }
    cmake --build "$scratch/build" >"$scratch/build.log" || { cat "$scratch/build.log"; exit 1; }
    program=$scratch/build/user_program
    ;;
  pkg-config)
    need pkg-config
    pc_dir=$(dirname "$(find "$prefix" -name tarvelix-headless.pc)")
    found=$(PKG_CONFIG_PATH=$pc_dir pkg-config --modversion tarvelix-headless)
    [[ $found == "$version" ]] || { echo "pkg-config reports $found, expected $version"; exit 1; }
    grep -qx 'License: MIT' "$pc_dir/tarvelix-headless.pc" ||
      { echo "tarvelix-headless.pc names no MIT licence"; exit 1; }
    # shellcheck disable=SC2046,SC2086
    "${CXX:-c++}" -std=c++17 $flags "$here/user_program.cpp" -o "$scratch/user_program" \
      $(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs tarvelix-headless)
    program=$scratch/user_program
    ;;
  subproject)
    sources=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
    parent=$scratch/build
    # Without a build type: the quickest build, and the one a parent project gets first.
    cmake -S "$here/subproject" -B "$parent" -DTARVELIX_SOURCE="$sources" \
      -DCMAKE_CXX_FLAGS="$flags" -DUSER_PROGRAM="$here/user_program.cpp" \
      >"$scratch/configure.log" || { cat "$scratch/configure.log"; exit 1; }
    cmake --build "$parent" -j 2 --target user_program tarvelix_data >"$scratch/build.log" ||
      { cat "$scratch/build.log"; exit 1; }
    for wrong in "$parent/bin" "$parent/data"; do
      [[ ! -e $wrong ]] || { echo "the subproject wrote $wrong, outside its own folder"; exit 1; }
    done
    for right in "$parent/tarvelix/bin/tarvelix-assets" "$parent/tarvelix/data/fontcmca.dat"; do
      [[ -e $right ]] || { echo "the subproject did not write $right"; exit 1; }
    done
    if cmake --build "$parent" --target help | grep -E '(tests_|tarvelix_bench|example_)'; then
      echo "the subproject offers the targets above, which only a top-level build should"
      exit 1
    fi
    program=$scratch/build/user_program
    ;;
  library_only)
    need pkg-config
    sources=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
    # A pkg-config that knows every package of this machine but the netplay's three.
    modules=$scratch/pkgconfig
    mkdir "$modules"
    IFS=: read -ra pc_path <<<"$(pkg-config --variable pc_path pkg-config)"
    for folder in "${pc_path[@]}"; do
      for file in "$folder"/*.pc; do
        [[ -e $file && ! -e $modules/${file##*/} ]] || continue
        case ${file##*/} in libenet.pc | libsodium.pc | libxxhash.pc) ;; *) ln -s "$file" "$modules" ;; esac
      done
    done
    export PKG_CONFIG_LIBDIR=$modules PKG_CONFIG_PATH=
    for hidden in libenet libsodium libxxhash; do
      if pkg-config --exists "$hidden"; then echo "pkg-config still finds $hidden"; exit 1; fi
    done
    parent=$scratch/build
    cmake -S "$here/subproject" -B "$parent" -DTARVELIX_SOURCE="$sources" \
      -DTARVELIX_LIBRARY_ONLY=ON -DCMAKE_CXX_FLAGS="$flags" -DUSER_PROGRAM="$here/user_program.cpp" \
      >"$scratch/configure.log" || { cat "$scratch/configure.log"; exit 1; }
    cmake --build "$parent" -j 2 >"$scratch/build.log" || { cat "$scratch/build.log"; exit 1; }
    # The library and one machine, nothing of the game, the programs or the netplay.
    if cmake --build "$parent" --target help |
      grep -E '(tarvelix_game|tarvelix_netplay|tarvelix_runner|tarvelix-|tarvelix_sdl|tarvelix_data)'; then
      echo "the library alone offers the targets above"
      exit 1
    fi
    program=$scratch/build/user_program
    ;;
  *)
    echo "outside_user.sh: unknown method $method" >&2
    exit 2
    ;;
esac

mkdir "$scratch/run"
(cd "$scratch/run" && "$program")
echo "the installed library $version builds and runs with $method"
