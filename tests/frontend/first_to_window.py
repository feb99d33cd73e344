#!/usr/bin/env python3
"""tarvelix --first-to 3 with two worms and no keys, on SDL's dummy video and audio drivers
(no desktop needed): the match ends by itself after the winner's screen, status 0, and the
final standings follow the game's report, the winner's line first.

Usage: first_to_window.py --tarvelix PROGRAM --data DIR
"""

import argparse
import os
import subprocess
import sys
import tempfile

REPORT_END = "Program errormsg = NO ERRORS\n"
# Without keys worm 2 survives every round of two worms from the start places.
STANDINGS = "1. worm 2 (Z X): 3 points, winner\n2. worm 1 (Q W): 0 points\n"
# Three rounds of about 5.5 s with their holds (countdown, round end, score screen) and the
# winner's ten seconds take about 45 s; a loaded machine shows its frames later.
LIMIT_SECONDS = 150


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tarvelix", required=True)
    parser.add_argument("--data", required=True)
    args = parser.parse_args()
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", TARVELIX_DATA=args.data)
    with tempfile.TemporaryDirectory(prefix="tarvelix-first-to-") as directory:
        try:
            ended = subprocess.run([args.tarvelix, "--first-to", "3", "02"], cwd=directory,
                                   env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                   text=True, timeout=LIMIT_SECONDS)
        except subprocess.TimeoutExpired:
            print("FAILED: the match did not end within %d s" % LIMIT_SECONDS)
            return 1
    if ended.returncode != 0:
        print("FAILED: exit status %d, stderr:\n%s" % (ended.returncode, ended.stderr))
        return 1
    at = ended.stdout.find(REPORT_END)
    if at < 0:
        print("FAILED: no report in:\n" + ended.stdout)
        return 1
    after = ended.stdout[at + len(REPORT_END):]
    if after != STANDINGS:
        print("FAILED: after the report came %r, not %r" % (after, STANDINGS))
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
