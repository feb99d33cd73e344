#!/usr/bin/env python3
"""The library's window example (examples/window/keys.cpp) played on a real X server (Xvfb
with openbox), as docs/library.md describes a program on the window machine: the first key
waited for, keys read without waiting and named in the title by their place on the
keyboard, F12's screenshot, Alt+Enter's full screen, and the end by Escape, by closing the
window (also while waiting for a key) and by SIGTERM.

Usage: library_window.py --example PROGRAM
Exits 77 (skipped) when a tool it needs is missing, or fails naming it when the environment
variable CI is set.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from end_to_end import TITLE, Desktop, Failure, check, need_tools  # noqa: E402

# Every example started, ended at the latest when its case is over.
STARTED = []

# What the example's title says of a key after the window's own title.
KEY_TITLE = TITLE + " - character %d, scan %d at "


def start(desktop, directory):
    program = subprocess.Popen([os.path.abspath(ARGS.example)], cwd=directory, env=desktop.env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    STARTED.append(program)
    window, _ = desktop.find_window()
    desktop.run("xdotool", "windowactivate", "--sync", window)
    return program, window


def key(desktop, name):
    check(desktop.run("xdotool", "key", name).returncode == 0, "xdotool could not press " + name)


def title(desktop, window):
    return desktop.run("xdotool", "getwindowname", window).stdout.strip()


def wait_for(what, condition, within=3.0):
    deadline = time.monotonic() + within
    while not condition():
        check(time.monotonic() < deadline, what)
        time.sleep(0.02)


def geometry(desktop, window):
    found = desktop.run("xdotool", "getwindowgeometry", window).stdout
    return found.split("Geometry:")[1].strip() if "Geometry:" in found else ""


def ends_at_once(program, how, within=1.0):
    asked = time.monotonic()
    try:
        _, err = program.communicate(timeout=5)
    except subprocess.TimeoutExpired:
        program.kill()
        raise Failure(how + ": the example did not end")
    check(program.returncode == 0, "%s: exit status %d, stderr:\n%s" % (how, program.returncode, err))
    check(time.monotonic() - asked < within, how + ": the example took more than a second")


def keys_title_screenshot_full_screen(desktop, directory):
    program, window = start(desktop, directory)
    check(title(desktop, window) == TITLE, "the title before any key: " + title(desktop, window))
    key(desktop, "space")  # the key wait_key waits for, not shown
    key(desktop, "Right")
    wait_for("no title for the Right key (scan 77, no character: 224)",
             lambda: title(desktop, window).startswith(KEY_TITLE % (224, 77)))
    # The key right of L gives what a Nordic keyboard prints there, o with diaeresis (148 in
    # code page 437), whatever the X server's layout (US here) says.
    key(desktop, "semicolon")
    wait_for("the key right of L is not read by its place: " + title(desktop, window),
             lambda: title(desktop, window).startswith(KEY_TITLE % (148, 39)))
    key(desktop, "F12")
    wait_for("F12 saved no tarvelix-000.png",
             lambda: os.path.exists(os.path.join(directory, "tarvelix-000.png")))
    windowed = geometry(desktop, window)
    key(desktop, "alt+Return")
    wait_for("Alt+Enter did not fill the screen",
             lambda: geometry(desktop, window) == "1280x1024")
    key(desktop, "alt+Return")
    wait_for("the second Alt+Enter did not give the window back",
             lambda: geometry(desktop, window) == windowed)
    # None of these keys reached the buffer: the title still names the last key read.
    check(title(desktop, window).startswith(KEY_TITLE % (148, 39)),
          "F12 or Alt+Enter reached the keys: " + title(desktop, window))
    key(desktop, "Escape")
    ends_at_once(program, "Escape")


def closed_while_waiting(desktop, directory):
    program, _ = start(desktop, directory)
    check(desktop.run("wmctrl", "-c", TITLE).returncode == 0, "wmctrl could not close the window")
    ends_at_once(program, "closing the window during wait_key")


def closed_while_running(desktop, directory):
    program, _ = start(desktop, directory)
    key(desktop, "space")
    time.sleep(0.3)
    check(desktop.run("wmctrl", "-c", TITLE).returncode == 0, "wmctrl could not close the window")
    ends_at_once(program, "closing the window")


def terminated(desktop, directory):
    program, _ = start(desktop, directory)
    key(desktop, "space")
    time.sleep(0.3)
    program.send_signal(signal.SIGTERM)
    ends_at_once(program, "SIGTERM")


def main():
    try:
        need_tools("Xvfb", "openbox", "wmctrl", "xdotool")
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    for case in (keys_title_screenshot_full_screen, closed_while_waiting, closed_while_running,
                 terminated):
        directory = tempfile.mkdtemp(prefix="tarvelix-window-")
        try:
            with Desktop() as desktop:
                case(desktop, directory)
        except Failure as failure:
            print("FAILED: %s: %s" % (case.__name__, failure))
            return 1
        finally:
            for program in STARTED:
                if program.poll() is None:
                    program.kill()
                    program.wait()
            shutil.rmtree(directory, ignore_errors=True)
        print("passed: " + case.__name__)
    return 0


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--example", required=True)
    ARGS = parser.parse_args()
    sys.exit(main())
