#!/usr/bin/env bash
# The Debian package built from the sources as a packager builds it (dpkg-buildpackage -b
# -us -uc on a copy of the worktree), checked: lintian finds no error, each package holds
# what it should, and, unpacked into a scratch root, tarvelix-headless plays from any folder
# with the installed data, the desktop entry and the AppStream metadata validate, and a
# program builds against the -dev package with pkg-config and with find_package.
# Usage: debian_package.sh [OUT_DIR]
#   OUT_DIR  where the .deb files and lintian's output are kept (default: removed at the end)
# A tool it needs that is missing skips it (exit 77), or fails it under CI.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sources=$(cd "$here/../.." && pwd)

fail() {
  echo "FAILED: $*"
  exit 1
}

for tool in dpkg-buildpackage dh lintian desktop-file-validate appstreamcli git cmake \
  pkg-config "${CXX:-c++}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "debian_package.sh: $tool is missing (scripts/install-dependencies installs it)"
    [[ -n ${CI:-} ]] && exit 1
    exit 77
  fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvelix-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
version=$(dpkg-parsechangelog -l "$sources/debian/changelog" -S Version)
tree=$scratch/tarvelix-$version
mkdir "$tree"
# The files git knows of, committed or not, as a clean checkout would hold them.
(cd "$sources" && git ls-files -z --cached --others --exclude-standard) |
  (cd "$sources" && tar --null -T - -cf -) | tar -C "$tree" -xf -

jobs=$(( $(nproc) > 4 ? 4 : $(nproc) ))
(cd "$tree" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -b -us -uc) \
  >"$scratch/build.log" 2>&1 || { tail -n 60 "$scratch/build.log"; fail "dpkg-buildpackage"; }
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
changes=$scratch/tarvelix_${version}_${arch}.changes
game=$scratch/tarvelix_${version}_${arch}.deb
dev=$scratch/libtarvelix-dev_${version}_${arch}.deb
for built in "$changes" "$game" "$dev"; do
  [[ -f $built ]] || fail "dpkg-buildpackage made no ${built##*/}"
done

lintian --fail-on error "$changes" >"$scratch/lintian.txt" 2>&1 ||
  { cat "$scratch/lintian.txt"; fail "lintian reports errors"; }
echo "lintian:"
sed 's/^/  /' "$scratch/lintian.txt"

# What each package must hold.
expect_files() {
  local package=$1
  shift
  local listing
  listing=$(dpkg-deb -c "$package" | awk '{print $6}' | sed 's|^\./|/|')
  for path in "$@"; do
    grep -qx "$path" <<<"$listing" || fail "${package##*/} lacks $path"
  done
}
expect_files "$game" /usr/games/tarvelix /usr/games/tarvelix-headless /usr/games/tarvelix-relay \
  /usr/games/tarvelix-assets /lib/systemd/system/tarvelix-relay.service \
  /usr/games/tarvelix-demo /usr/share/tarvelix/fontcmca.dat /usr/share/tarvelix/default.pal \
  /usr/share/tarvelix/creator.pal /usr/share/tarvelix/creator \
  /usr/share/applications/org.tarvelix.Tarvelix.desktop \
  /usr/share/icons/hicolor/scalable/apps/org.tarvelix.Tarvelix.svg \
  /usr/share/metainfo/org.tarvelix.Tarvelix.metainfo.xml \
  /usr/share/man/man6/tarvelix.6.gz /usr/share/man/man6/tarvelix-headless.6.gz \
  /usr/share/man/man1/tarvelix-assets.1.gz /usr/share/man/man1/tarvelix-demo.1.gz \
  /usr/share/doc/tarvelix/copyright
expect_files "$dev" /usr/include/tarvelix/tarvelix.h /usr/include/tarvelix/headless.h \
  /usr/include/tarvelix/global_names.h /usr/include/tarvelix/version.h \
  "/usr/lib/$multiarch/libtarvelix_core.a" "/usr/lib/$multiarch/libtarvelix_headless_machine.a" \
  "/usr/lib/$multiarch/libtarvelix_sdl_machine.a" \
  "/usr/lib/$multiarch/cmake/Tarvelix/TarvelixConfig.cmake" \
  "/usr/lib/$multiarch/pkgconfig/tarvelix-headless.pc" \
  "/usr/lib/$multiarch/pkgconfig/tarvelix-sdl.pc" /usr/share/doc/libtarvelix-dev/copyright
grep -q "License: Expat" <(dpkg-deb --fsys-tarfile "$game" | tar -xOf - ./usr/share/doc/tarvelix/copyright) ||
  fail "the copyright file names no MIT (Expat) licence"

root=$scratch/root
dpkg-deb -x "$game" "$root"
dpkg-deb -x "$dev" "$root"
desktop-file-validate "$root/usr/share/applications/org.tarvelix.Tarvelix.desktop" ||
  fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.tarvelix.Tarvelix.metainfo.xml" \
  >"$scratch/appstream.txt" || { cat "$scratch/appstream.txt"; fail "appstreamcli validate"; }

# From a folder without the data files, with a home of its own.
elsewhere=$scratch/elsewhere
mkdir "$elsewhere" "$scratch/home"
(cd "$elsewhere" && env -u TARVELIX_DATA -u XDG_DATA_HOME HOME="$scratch/home" \
  "$root/usr/games/tarvelix-headless" 17 --frames 100 --shot 100:end.png >"$scratch/report.txt") ||
  fail "tarvelix-headless: exit status $?"
grep -qx "VESA    errormsg = NO ERRORS" "$scratch/report.txt" &&
  grep -qx "Program errormsg = NO ERRORS" "$scratch/report.txt" ||
  fail "tarvelix-headless did not find the installed data: $(cat "$scratch/report.txt")"
[[ -s $elsewhere/end.png ]] || fail "tarvelix-headless wrote no end.png where it was started"
(cd "$elsewhere" && env -u TARVELIX_DATA HOME="$scratch/home" "$root/usr/games/tarvelix-demo" \
  gallery.png) || fail "tarvelix-demo: exit status $?"
[[ -s $elsewhere/gallery.png ]] || fail "tarvelix-demo wrote no gallery.png"

"$sources/tests/library_user/archive_names.sh" "$root/usr/lib/$multiarch"/libtarvelix_*.a ||
  fail "the -dev package's archives define names outside namespace tarvelix"

# A program on the library of the -dev package, both ways a user finds it.
user_program=$sources/tests/library_user/user_program.cpp
pc_dir=$root/usr/lib/$multiarch/pkgconfig
# shellcheck disable=SC2046
"${CXX:-c++}" -std=c++17 "$user_program" -o "$scratch/user_pkg_config" \
  $(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs tarvelix-headless) ||
  fail "the user program does not build with pkg-config"
cmake -S "$sources/tests/library_user/find_package" -B "$scratch/user_cmake" \
  -DCMAKE_PREFIX_PATH="$root/usr" -DEXPECTED_VERSION="$version" \
  -DUSER_PROGRAM="$user_program" >"$scratch/cmake.log" 2>&1 &&
  cmake --build "$scratch/user_cmake" >>"$scratch/cmake.log" 2>&1 ||
  { cat "$scratch/cmake.log"; fail "the user program does not build with find_package"; }
for program in "$scratch/user_pkg_config" "$scratch/user_cmake/user_program"; do
  (cd "$elsewhere" && "$program" >/dev/null) || fail "${program##*/} failed"
done

echo "tarvelix:"
dpkg-deb -c "$game" | awk '{print "  " $6}'
echo "libtarvelix-dev:"
dpkg-deb -c "$dev" | awk '{print "  " $6}'
if [[ $# -ge 1 ]]; then
  mkdir -p "$1"
  cp "$scratch"/*.deb "$scratch/lintian.txt" "$1"
fi
echo "the package $version builds, passes lintian, and plays from any folder"
