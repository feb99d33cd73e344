#!/usr/bin/env bash
# An installed game played by a user who may not write its data files: the build is
# installed into a scratch prefix whose share/tarvelix is then made read-only, and the
# installed tarvelix, started without a display, must load its palettes from the copy it
# makes in the user's data folder. tarvelix-headless and tarvelix-demo, started in a folder
# without the data files, find them the same way, and write their files where started. As root the game runs as "nobody", since root would write
# the read-only files all the same.
# Usage: installed_game.sh BUILD_DIR
set -euo pipefail
if [[ $# -ne 1 ]]; then
  echo "Usage: installed_game.sh BUILD_DIR" >&2
  exit 2
fi
build=$1
files=(fontcmca.dat default.pal creator.pal creator)

fail() {
  echo "FAILED: $*"
  exit 1
}

as_user=()
if [[ $(id -u) -eq 0 ]]; then
  if ! command -v setpriv >/dev/null; then
    echo "installed_game.sh: setpriv is missing (util-linux has it)"
    [[ -n ${CI:-} ]] && exit 1
    exit 77
  fi
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvelix-installed-XXXXXX")
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
chmod 0755 "$scratch"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
  { cat "$scratch/install.log"; exit 1; }
installed=$prefix/share/tarvelix
chmod -R a-w "$installed"
home=$scratch/home
mkdir "$home"
[[ $(id -u) -eq 0 ]] && chown 65534:65534 "$home"

# Without a display the game ends at once with its report; its palettes then loaded when the
# report names the display's failure, not LOAD_PAL FILEERROR.
play() {
  (cd "$home" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u TARVELIX_DATA \
    -u XDG_DATA_HOME HOME="$home" "${as_user[@]}" "$prefix/bin/tarvelix" 1 \
    >"$scratch/out" 2>"$scratch/err") || fail "exit status $?: $(cat "$scratch/err")"
  grep -qx "VESA    errormsg = VESA INIT FAILED" "$scratch/out" ||
    fail "the palettes did not load: $(cat "$scratch/out")"
}

# The read-only rule as the game applies it, checked as the user who plays.
for file in default.pal creator.pal creator; do
  if "${as_user[@]}" test -w "$installed/$file"; then
    fail "$installed/$file is writable for the user who plays"
  fi
done

play
if grep "^tarvelix: " "$scratch/err"; then fail "the first start gave the note above"; fi
copy=$home/.local/share/tarvelix
for file in "${files[@]}"; do
  cmp -s "$installed/$file" "$copy/$file" || fail "$copy/$file is not the installed $file"
done
# The second start uses the copy as it is, the user's change kept.
# (A palette of its own, the first colour changed: the game checks that it is one.)
printf '\001\002\003' >"$copy/default.pal.new"
tail -c +4 "$installed/default.pal" >>"$copy/default.pal.new"
mv "$copy/default.pal.new" "$copy/default.pal"
[[ $(id -u) -eq 0 ]] && chown -R 65534:65534 "$home"
play
[[ $(head -c 3 "$copy/default.pal" | od -An -tu1 | tr -s ' ') == " 1 2 3" ]] ||
  fail "the user's default.pal was replaced"

# tarvelix-headless and tarvelix-demo in an empty folder, with a fresh home: the per-user
# copy made anew, the files named relative to the folder started in.
elsewhere=$scratch/elsewhere
rm -rf "$home"
mkdir "$home" "$elsewhere"
[[ $(id -u) -eq 0 ]] && chown 65534:65534 "$home" "$elsewhere"
run_elsewhere() {
  (cd "$elsewhere" && env -u TARVELIX_DATA -u XDG_DATA_HOME HOME="$home" "${as_user[@]}" "$@" \
    >"$scratch/out" 2>"$scratch/err") || fail "$1: exit status $?: $(cat "$scratch/err")"
}
run_elsewhere "$prefix/bin/tarvelix-headless" 17 --frames 100 --trace trace.csv --shot=100:end.png
grep -qx "VESA    errormsg = NO ERRORS" "$scratch/out" ||
  fail "tarvelix-headless did not find the data: $(cat "$scratch/out")"
grep -qx "Program errormsg = NO ERRORS" "$scratch/out" ||
  fail "tarvelix-headless did not find the font: $(cat "$scratch/out")"
[[ -s $elsewhere/trace.csv && -s $elsewhere/end.png ]] ||
  fail "tarvelix-headless wrote its trace or shot elsewhere than where it was started"
cmp -s "$installed/creator" "$copy/creator" || fail "tarvelix-headless made no per-user copy"
run_elsewhere "$prefix/bin/tarvelix-demo" gallery.png
[[ -s $elsewhere/gallery.png ]] || fail "tarvelix-demo wrote no gallery.png where it was started"
echo "the installed game, tarvelix-headless and tarvelix-demo play from $copy"
