#!/usr/bin/env python3
"""The party on a real X server (Xvfb with openbox), driven by xdotool as players drive it:
tarvelix without an argument opens the lobby; three players join by holding their keys (the
first with k l, so that seat 1 steers worm 1 with keys that are not the game's own), one is
named in the lobby, a computer worm takes the fourth seat, the match is made first to 2 and
played to its end; "again" starts a second match with the same players, which is paused, its
picture saved with F12, and left with Escape twice; Escape goes back to the lobby and Escape
ends the program. Then:
  - each match's report and standings were printed, with the names;
  - each match has its own recording (party.keys, party-2.keys), which tarvelix-headless
    replays: the first to its winner (its points as printed), the second to the picture the
    window showed when it was left (its F12 screenshot);
  - the k typed in the second match went in as worm 1's q;
  - the window opens at the size its settings remember, and the lobby's choices are
    remembered in $XDG_CONFIG_HOME/tarvelix/settings.

Usage: party_window.py --tarvelix PROGRAM --headless PROGRAM --data DIR
Exits 77 (skipped) when a tool it needs is missing, and fails
naming it under CI.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sdl"))
import end_to_end as e2e  # noqa: E402
from end_to_end import Failure, check, need_tools  # noqa: E402

X_TOOLS = ("Xvfb", "openbox", "wmctrl", "xdotool", "xwd")
REPORT_END = "Program errormsg = NO ERRORS\n"


def key(desktop, *keys):
    desktop.run("xdotool", "key", "--delay", "60", *keys)


def hold(desktop, *keys):
    """Holds the keys together for a moment, as a player joining does."""
    desktop.run("xdotool", "keydown", *keys)
    time.sleep(0.3)
    desktop.run("xdotool", "keyup", *keys)
    time.sleep(0.1)


def find_window(desktop, timeout=20):
    deadline = time.monotonic() + timeout
    while True:
        found = desktop.run("xdotool", "search", "--onlyvisible", "--name", "^Tarvelix 32")
        if found.returncode == 0 and found.stdout.split():
            return found.stdout.split()[0]
        check(time.monotonic() < deadline, "no window titled Tarvelix 32")
        time.sleep(0.05)


def read_recording(path):
    lines = []
    if not os.path.exists(path):
        return lines
    with open(path) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                fields = line.split()
                lines.append((int(fields[0]), fields[1:]))
    return lines


def wait_for_end_of(recording, timeout):
    """Waits until the recording's last line holds Escape: its match has ended."""
    deadline = time.monotonic() + timeout
    while True:
        lines = read_recording(recording)
        if lines and "esc" in lines[-1][1]:
            return lines
        check(time.monotonic() < deadline, recording + " did not end within %d s" % timeout)
        time.sleep(0.2)


def new_screenshot(directory, before, timeout=5):
    """The PNG that F12 or Shift+F12 saved in directory since the names in before."""
    deadline = time.monotonic() + timeout
    while True:
        names = set(n for n in os.listdir(directory) if n.startswith("tarvelix-"))
        added = sorted(names - before)
        if added:
            time.sleep(0.3)
            return os.path.join(directory, added[0])
        check(time.monotonic() < deadline, "no screenshot was saved")
        time.sleep(0.05)


def screenshot(desktop, directory, keys):
    before = set(n for n in os.listdir(directory) if n.startswith("tarvelix-"))
    key(desktop, keys)
    return new_screenshot(directory, before)


def headless(directory, argument, recording, *options):
    ran = subprocess.run([ARGS.headless, argument, "--keys", recording] + list(options),
                         cwd=ARGS.data, capture_output=True, text=True)
    check(ran.returncode == 0, "tarvelix-headless failed: " + ran.stderr)
    return ran.stdout


def points_at_end(directory, recording):
    """Each worm's points in the last row of the replay's trace."""
    trace = os.path.join(directory, "trace.csv")
    headless(directory, "04", recording, "--trace", trace)
    with open(trace) as f:
        header = next(f).strip().split(",")
        rows = [row.strip().split(",") for row in f]
    column = header.index("points")
    last_frame = rows[-1][0]
    return {int(r[1]): int(r[column]) for r in rows if r[0] == last_frame}


class Output:
    """The game's standard output as it comes, read on a thread of its own."""

    def __init__(self, stream):
        self.text = ""
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self.read, args=(stream,), daemon=True)
        self.thread.start()

    def read(self, stream):
        for line in stream:
            with self.lock:
                self.text += line

    def wait_for_reports(self, count, timeout):
        """Waits until count reports are printed: the count-th match has ended."""
        deadline = time.monotonic() + timeout
        while True:
            with self.lock:
                if self.text.count(REPORT_END) >= count:
                    return
            check(time.monotonic() < deadline, "no report %d within %d s" % (count, timeout))
            time.sleep(0.1)


def wait_for_file(path, timeout):
    deadline = time.monotonic() + timeout
    while not os.path.exists(path):
        check(time.monotonic() < deadline, path + " was not made within %d s" % timeout)
        time.sleep(0.05)


def play(directory):
    config = os.path.join(directory, "config")
    os.makedirs(os.path.join(config, "tarvelix"))
    with open(os.path.join(config, "tarvelix", "settings"), "w") as remembered:
        remembered.write("version 1\nwindow 800x500\n")
    recording = os.path.join(directory, "party.keys")
    with e2e.Desktop() as desktop:
        env = dict(desktop.env, XDG_CONFIG_HOME=config, TARVELIX_DATA=ARGS.data)
        game = subprocess.Popen([ARGS.tarvelix, "--record", recording, "--names", "Ann,Bob"],
                                cwd=directory, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        output = Output(game.stdout)
        try:
            window = find_window(desktop)
            geometry = desktop.run("xdotool", "getwindowgeometry", window).stdout
            check("Geometry: 800x500" in geometry,
                  "the window does not open at its remembered size: " + geometry)
            desktop.run("xdotool", "windowactivate", "--sync", window)
            time.sleep(0.5)
            hold(desktop, "k", "l")
            hold(desktop, "q", "w")
            hold(desktop, "z", "x")
            # Seat 3 named in the lobby; the match made first to 2 (from 5: 3, then 2).
            key(desktop, "Down", "Down", "Down", "Down", "F2", "c", "y", "Return")
            # A computer worm at the hardest level on the next free seat, worm 4.
            key(desktop, "Down", "Right", "Right", "Right")
            key(desktop, "Up", "Up", "Up", "Up", "Left", "Left")
            key(desktop, "Return")
            output.wait_for_reports(1, 150)
            first = wait_for_end_of(recording, 10)
            time.sleep(0.5)  # the standings
            key(desktop, "Return")  # again
            second_recording = os.path.join(directory, "party-2.keys")
            wait_for_file(second_recording, 10)
            time.sleep(2.0 + 1.5 + 1.0)  # the title screen, the countdown, a second of play
            key(desktop, "k")
            time.sleep(0.5)
            key(desktop, "p")
            time.sleep(0.3)
            left_picture = screenshot(desktop, directory, "F12")
            key(desktop, "Escape")
            time.sleep(0.3)
            key(desktop, "Escape")
            output.wait_for_reports(2, 20)
            second = wait_for_end_of(second_recording, 10)
            time.sleep(0.5)
            key(desktop, "Escape")  # back to the lobby
            time.sleep(0.5)
            key(desktop, "Escape")  # the end
            game.wait(20)
            output.thread.join(5)
            out, err = output.text, game.stderr.read()
        except Failure as failure:
            running = game.poll() is None
            if running:
                game.kill()
            game.wait()
            raise Failure("%s; the game %s; its output:\n%s\nits standard error:\n%s" %
                          (failure, "ran on" if running else "had ended", output.text,
                           game.stderr.read()))
    check(game.returncode == 0, "exit status %d, stderr:\n%s" % (game.returncode, err))
    return out, err, first, second, left_picture


def check_output(out):
    check(out.count(REPORT_END) == 2, "not two reports in:\n" + out)
    first, second = out.split(REPORT_END)[1:3]
    standings = first.splitlines()[:4]
    check(any(re.search(r": (\d+) points, winner$", line) and
              int(re.search(r": (\d+) points, winner$", line).group(1)) >= 2
              for line in standings),
          "the first match has no winner with 2 points or more:\n" + first)
    for name, worm in (("Ann", 1), ("Bob", 2), ("cy", 3)):
        check(any(line.split(". ", 1)[1].startswith("%s, worm %d (" % (name, worm))
                  for line in standings), "%s is not in the standings:\n%s" % (name, first))
    check("worm 1 (K L)" in first, "worm 1 does not show its keys k l:\n" + first)
    check(any(re.search(r"\bworm 4 \(", line) for line in standings),
          "the computer's worm 4 is not in the standings:\n" + first)
    check(len(second.splitlines()) == 4, "the second match's standings:\n" + second)
    return standings


def main():
    need_tools(*X_TOOLS)
    with tempfile.TemporaryDirectory(prefix="tarvelix-party-") as directory:
        out, _, first, second, left_picture = play(directory)
        standings = check_output(out)
        winner = [line for line in standings if line.endswith("winner")][0]
        winner_worm = int(winner.split("worm ")[1].split(" ")[0])
        winner_points = int(re.search(r": (\d+) points, winner$", winner).group(1))
        points = points_at_end(directory, os.path.join(directory, "party.keys"))
        check(points.get(winner_worm - 1) == winner_points,
              "the first match's replay gives points %s, the window worm %d %d" %
              (points, winner_worm, winner_points))
        check(any("q" in keys for _, keys in second),
              "k in the second match did not go in as worm 1's q: %s" % second)
        check(not any("k" in keys for _, keys in second), "a k reached the game: %s" % second)
        final_frame = second[-1][0]
        shot = os.path.join(directory, "left.png")
        headless(directory, "04", os.path.join(directory, "party-2.keys"),
                 "--shot", "%d:%s" % (final_frame, shot))
        check(open(shot, "rb").read() == open(left_picture, "rb").read(),
              "the second match's last picture differs from its replay's frame %d" % final_frame)
        settings = open(os.path.join(directory, "config", "tarvelix", "settings")).read()
        check("first-to 2\n" in settings and "name 3 cy\n" in settings and
              "window 800x500\n" in settings and "full-screen no\n" in settings,
              "the lobby's choices are not remembered:\n" + settings)
    print("passed")
    return 0


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--tarvelix", required=True)
    parser.add_argument("--headless", required=True)
    parser.add_argument("--data", required=True)
    ARGS = parser.parse_args()
    try:
        sys.exit(main())
    except Failure as failure:
        print("FAILED: %s" % failure)
        sys.exit(1)
