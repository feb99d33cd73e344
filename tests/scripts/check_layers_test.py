#!/usr/bin/env python3
"""The verdicts of scripts/check-layers on small trees made here: each case writes a few
sources with the includes it names and checks the exit status and the line that names an
include going up a layer.

Usage: check_layers_test.py CASE --script PATH   (CASE: one of CASES below)
"""
import argparse
import os
import subprocess
import sys
import tempfile

# Each case: the files of its tree with their includes, the status expected, and a text the
# output must hold.
CASES = {
    "down_and_sideways": (
        {"src/game/loop.cpp": ["game/loop.h", "draw/fill.h", "platform/platform.h"],
         "src/netplay/lockstep.cpp": ["runner/options.h", "game/core.h", "files/pictures.h"],
         "src/draw/fill.cpp": ["display/allocation.h", "tarvelix/tarvelix.h"]},
        0, "every include goes down"),
    "game_includes_netplay": (
        {"src/game/loop.cpp": ["game/loop.h", "netplay/session.h"]},
        1, "src/game/loop.cpp:2: the game includes netplay/session.h, of the netplay above it"),
    "platform_includes_the_library": (
        {"src/platform/headless/headless.cpp": ["tarvelix/headless.h", "tarvelix/tarvelix.h"]},
        1, "the platform includes tarvelix/tarvelix.h, of the library above it"),
    "library_includes_the_headless_machine": (
        {"src/display/pixels.cpp": ["tarvelix/headless.h"]},
        0, "every include goes down"),
    "machine_includes_the_pc": (
        {"src/platform/sdl/sdl_machine.cpp": ["platform/pc/pc.h", "platform/sdl/sdl_window.h",
                                              "platform/platform.h"],
         "src/platform/headless/headless.cpp": ["tarvelix/headless.h"]},
        0, "every include goes down"),
    "pc_includes_a_machine": (
        {"src/platform/pc/machine_rules.cpp": ["platform/pc/pc.h", "platform/sdl/sdl_sound.h"]},
        1, "src/platform/pc/machine_rules.cpp:2: the PC includes platform/sdl/sdl_sound.h, of the "
           "sdl machine"),
    "interface_includes_the_headless_machine": (
        {"src/platform/hooks.h": ["tarvelix/headless.h"]},
        1, "the PC includes tarvelix/headless.h, of the headless machine"),
    "machine_includes_another": (
        {"src/platform/web/web_machine.cpp": ["platform/sdl/sdl_keymap.h"]},
        1, "the web machine includes platform/sdl/sdl_keymap.h, of the sdl machine"),
    "unknown_folder": (
        {"src/runner/trace.cpp": ["elsewhere/thing.h"]},
        1, "includes elsewhere/thing.h, of no layer"),
}


def make_tree(root, files):
    for path, includes in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as source:
            for include in includes:
                source.write(f'#include "{include}"\n')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--script", required=True)
    options = parser.parse_args()
    files, status, text = CASES[options.case]
    with tempfile.TemporaryDirectory() as root:
        make_tree(root, files)
        done = subprocess.run([sys.executable, options.script, "--root", root],
                              capture_output=True, text=True)
    if done.returncode != status or text not in done.stdout:
        print(f"{options.case}: expected status {status} and {text!r}, "
              f"got status {done.returncode}:\n{done.stdout}{done.stderr}")
        return 1
    print(f"{options.case}: status {status}, as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
