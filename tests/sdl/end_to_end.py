#!/usr/bin/env python3
"""End-to-end runs of tarvelix on a real X server (Xvfb with the openbox window manager)
and without any display on a pseudo-terminal.

Usage: end_to_end.py CASE --tarvelix PROGRAM [--headless PROGRAM] [--data DIR]
CASE is one of:
  play      types steering keys and Escape; the window's picture must equal what
            tarvelix-headless shows for the same keys in the same frames
  play_classic  the same with --classic
  close     the window manager closes the window during play: the report, status 0
  signal    SIGTERM during the title screen ends the game at once, through the report
  terminal  no display: Escape and Ctrl+C typed on the terminal end the game; without a
            terminal either it ends by itself
Exits 77 (skipped) when a tool it needs is missing, or fails naming it when the
environment variable CI is set. With --work DIR each case plays in DIR/CASE, which stays
there when the case fails; otherwise in a temporary folder. Nothing stays behind when a
case passes.
"""

import argparse
import contextlib
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

SKIPPED = 77
TITLE = "Tarvelix 32"
FRAMES_PER_SECOND = 70
TITLE_SCREEN_SECONDS = 2.0
COUNTDOWN_SECONDS = 1.5  # the front end's hold of a round's first picture
REPORT_FIRST_LINE = "TARVELIX BETA BY Velmar Halvorud"
DATA_FILES = ("fontcmca.dat", "default.pal", "creator.pal", "creator")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def need_tools(*tools):
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        names = ", ".join(missing)
        if os.environ.get("CI"):
            raise Failure("missing " + names + " (scripts/install-dependencies installs it)")
        print("skipped: missing " + names)
        sys.exit(SKIPPED)


class Desktop:
    """An Xvfb screen larger than any window the game opens, with openbox on it."""

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp"], pass_fds=(write_end,),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = read_display_number(read_end)
        os.close(read_end)
        self.env = dict(os.environ, DISPLAY=":" + number)
        self.env.pop("SDL_VIDEODRIVER", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.openbox = subprocess.Popen(["openbox"], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while subprocess.run(["wmctrl", "-m"], env=self.env, capture_output=True).returncode:
            check(time.monotonic() < deadline, "openbox did not start")
            time.sleep(0.05)
        return self

    def __exit__(self, *exc):
        for process in (self.openbox, self.xvfb):
            process.terminate()
            process.wait(10)

    def run(self, *command):
        return subprocess.run(command, env=self.env, capture_output=True, text=True)

    def find_window(self, timeout=20):
        """The game window's id and the moment it was first seen."""
        deadline = time.monotonic() + timeout
        while True:
            found = self.run("xdotool", "search", "--onlyvisible", "--name", "^" + TITLE + "$")
            if found.returncode == 0 and found.stdout.split():
                return found.stdout.split()[0], time.monotonic()
            check(time.monotonic() < deadline, "no window titled " + TITLE)
            time.sleep(0.01)

    def window_gone(self):
        found = self.run("xdotool", "search", "--onlyvisible", "--name", "^" + TITLE + "$")
        return found.returncode != 0 or not found.stdout.split()

    def capture(self, window):
        """The window's contents as (width, height, rows of (r, g, b) tuples)."""
        shot = subprocess.run(["xwd", "-silent", "-id", window], env=self.env,
                              capture_output=True, check=True).stdout
        return parse_xwd(shot)


def read_display_number(pipe, timeout=20):
    """The display number that Xvfb writes to the pipe, up to its newline. Xvfb writes the
    number and the newline separately and dies if the pipe is closed between the two."""
    deadline = time.monotonic() + timeout
    text = b""
    while not text.endswith(b"\n"):
        ready, _, _ = select.select([pipe], [], [], max(0.0, deadline - time.monotonic()))
        check(ready, "Xvfb did not start")
        chunk = os.read(pipe, 32)
        check(chunk, "Xvfb ended before it named its display")
        text += chunk
    return text.decode().strip()


def parse_xwd(data):
    fields = struct.unpack(">25I", data[:100])
    header_size, _, pixmap_format, _, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    colours = fields[19]
    check(pixmap_format == 2 and bits_per_pixel == 32, "unexpected xwd format")
    pixels = data[header_size + 12 * colours:]
    shifts = [(mask & -mask).bit_length() - 1 for mask in masks]
    order = "<" if byte_order == 0 else ">"
    rows = []
    for y in range(height):
        line = struct.unpack_from(order + "%dI" % width, pixels, y * bytes_per_line)
        rows.append([tuple((p & m) >> s for m, s in zip(masks, shifts)) for p in line])
    return width, height, rows


def widen(v):
    v &= 0x3F
    return v << 2 | v >> 4


def read_palette(path):
    data = open(path, "rb").read()
    return [tuple(widen(c) for c in data[3 * i:3 * i + 3]) for i in range(256)]


@contextlib.contextmanager
def game_directory(data):
    """A fresh current directory holding the data files, removed when the case passes."""
    if ARGS.work:
        directory = os.path.join(ARGS.work, ARGS.case)
        shutil.rmtree(directory, ignore_errors=True)
        os.makedirs(directory)
    else:
        directory = tempfile.mkdtemp(prefix="tarvelix-e2e-")
    if data:
        for name in DATA_FILES:
            if os.path.exists(os.path.join(data, name)):
                shutil.copy(os.path.join(data, name), directory)
    try:
        yield directory
    except BaseException:
        if not ARGS.work:
            shutil.rmtree(directory, ignore_errors=True)
        raise
    shutil.rmtree(directory, ignore_errors=True)


def check_report(output, vesa_error, program_error, size="640*480"):
    lines = output.replace("\r\n", "\n").splitlines()
    check(REPORT_FIRST_LINE in lines, "no report in:\n" + output)
    report = lines[lines.index(REPORT_FIRST_LINE):]
    check(report[1:4] == ["VESA    errormsg = " + vesa_error,
                          "VESA    infomsg  = %s*256 colors" % size,
                          "Program errormsg = " + program_error],
          "unexpected report:\n" + "\n".join(report))


def start_game(desktop, directory, argument="1", options=()):
    return subprocess.Popen([ARGS.tarvelix, argument] + list(options), cwd=directory,
                            env=desktop.env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def finish_game(game, within):
    try:
        out, err = game.communicate(timeout=within)
    except subprocess.TimeoutExpired:
        game.kill()
        raise Failure("the game did not end within %.1f s" % within)
    check(game.returncode == 0, "exit status %d, stderr:\n%s" % (game.returncode, err))
    return out


def headless_shots(directory, keys, frames):
    """The pictures tarvelix-headless shows in the given frames, as palette indices."""
    key_file = os.path.join(directory, "keys.txt")
    with open(key_file, "w") as f:
        f.writelines("%d %s\n" % (frame, key) for frame, key in keys)
    command = [ARGS.headless, "1", "--keys", key_file, "--frames", str(max(frames) + 1)]
    for frame in frames:
        command += ["--shot", "%d:%s" % (frame, os.path.join(directory, "shot%d.raw" % frame))]
    subprocess.run(command, cwd=directory, check=True, capture_output=True)
    return {frame: open(os.path.join(directory, "shot%d.raw" % frame), "rb").read()
            for frame in frames}


def case_play(options=()):
    need_tools("Xvfb", "openbox", "wmctrl", "xdotool", "xwd")
    check(ARGS.headless and ARGS.data, "play needs --headless and --data")
    palette = read_palette(os.path.join(ARGS.data, "default.pal"))
    with game_directory(ARGS.data) as directory:
        with Desktop() as desktop:
            game = start_game(desktop, directory, options=options)
            window, seen = desktop.find_window()
            desktop.run("xdotool", "windowactivate", "--sync", window)
            # The front end holds each round's first picture for its countdown.
            countdown = 0.0 if "--classic" in options else COUNTDOWN_SECONDS
            time.sleep(max(0.0, seen + TITLE_SCREEN_SECONDS + countdown + 0.7 - time.monotonic()))
            typed = time.monotonic()
            desktop.run("xdotool", "key", "q", "x")  # worm 1 turns left, worm 2 right
            time.sleep(0.6)
            shot_time = time.monotonic()
            width, height, rows = desktop.capture(desktop.find_window()[0])
            desktop.run("xdotool", "key", "Escape")
            output = finish_game(game, 10)
        check_report(output, "NO ERRORS", "NO ERRORS")
        check((width, height) == (640, 480), "window shows %d x %d" % (width, height))

        with open(os.path.join(directory, "window.ppm"), "wb") as f:
            f.write(b"P6 %d %d 255\n" % (width, height))
            f.write(bytes(c for row in rows for rgb in row for c in rgb))
        # The picture as palette indices: only black, the two worms and the border may show.
        colour_index = {palette[i]: i for i in (15, 2, 1, 0)}
        picture = bytearray()
        for y, row in enumerate(rows):
            for x, rgb in enumerate(row):
                check(rgb in colour_index, "pixel (%d, %d) has the colour %s (picture in %s)"
                      % (x, y, rgb, directory))
                picture.append(colour_index[rgb])
        border = [picture[x] for x in range(width)] + [picture[y * width] for y in range(height)]
        check(all(p == 15 for p in border), "the border is not in colour 15 (picture in %s)"
              % directory)

        # The keys reached some frame K and the window showed frame M; their distance is
        # known from the clock within a few frames, K itself only within the start-up time
        # (and less well on a loaded machine, which shows fewer frames). The search goes
        # outwards from the estimate.
        estimate = round((typed - seen - TITLE_SCREEN_SECONDS - countdown) * FRAMES_PER_SECOND)
        distance = round((shot_time - typed) * FRAMES_PER_SECOND)
        found = None
        for offset in range(2 * 50 + 1):
            key_frame = estimate + (offset + 1) // 2 * (1 if offset % 2 else -1)
            if key_frame < 1:
                continue
            frames = range(max(1, key_frame + distance - 8), key_frame + distance + 9)
            # Both keys in one frame, or x a frame or two later.
            for x_later in (0, 1, 2):
                shots = headless_shots(directory, [(key_frame, "q"), (key_frame + x_later, "x")],
                                       list(frames))
                for frame, shot in shots.items():
                    if shot == bytes(picture):
                        found = (key_frame, x_later, frame)
                        break
                if found:
                    break
            if found:
                break
        check(found, "no frame of tarvelix-headless near frame %d with the same keys shows the "
              "window's picture (in %s)" % (estimate + distance, directory))
        key_frame, x_later, frame = found
        check(frame > key_frame + 1, "the picture shows no turn yet")
        print("window picture = tarvelix-headless frame %d with q in frame %d, x in frame %d"
              % (frame, key_frame, key_frame + x_later))


def case_close():
    need_tools("Xvfb", "openbox", "wmctrl", "xdotool")
    with game_directory(ARGS.data) as directory:
        with Desktop() as desktop:
            game = start_game(desktop, directory)
            window, seen = desktop.find_window()
            time.sleep(max(0.0, seen + TITLE_SCREEN_SECONDS + 0.5 - time.monotonic()))
            closed = desktop.run("wmctrl", "-c", TITLE)
            check(closed.returncode == 0, "wmctrl could not close the window")
            asked = time.monotonic()
            output = finish_game(game, 5)
            check(time.monotonic() - asked < 1.0, "the game took more than a second to end")
            # The X server takes the window away once it has seen the program's connection
            # close, which a loaded machine may take a moment to get to.
            gone_by = time.monotonic() + 2.0
            while not desktop.window_gone() and time.monotonic() < gone_by:
                time.sleep(0.05)
            check(desktop.window_gone(), "the window is still there 2 s after the game ended")
        check_report(output, "NO ERRORS" if ARGS.data else "LOAD_PAL FILEERROR",
                     "NO ERRORS" if ARGS.data else
                     "CRITICAL ERROR, could not acces file FONTCMCA.DAT.")


def case_signal():
    need_tools("Xvfb", "openbox", "wmctrl", "xdotool")
    with game_directory(ARGS.data) as directory:
        with Desktop() as desktop:
            game = start_game(desktop, directory)
            window, seen = desktop.find_window()
            time.sleep(0.3)  # well inside the two seconds of the title screen
            game.send_signal(signal.SIGTERM)
            asked = time.monotonic()
            output = finish_game(game, 5)
            check(time.monotonic() - asked < 0.5, "the title screen was not cut short")
        check("VESA    errormsg" in output, "no report")


def run_on_terminal(directory, keys):
    """Runs the game without a display on a new pseudo-terminal, types keys after a moment,
    and returns its exit status, its output and whether the terminal was restored."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(directory)
        os.execve(ARGS.tarvelix, [ARGS.tarvelix, "1"], env)
    output = b""
    deadline = time.monotonic() + 10
    typed = False
    status = None
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                chunk = b""
            output += chunk
        if not typed and b"STARTING" in output:
            # Past the title screen, whose keys the game drops on purpose.
            time.sleep(TITLE_SCREEN_SECONDS + 0.6)
            attributes = termios.tcgetattr(master)
            check(not attributes[3] & termios.ECHO, "the terminal is not in raw mode")
            os.write(master, keys)
            typed = True
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            break
    else:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        raise Failure("the game did not end; output:\n" + output.decode(errors="replace"))
    restored = bool(termios.tcgetattr(master)[3] & termios.ECHO)
    os.close(master)
    return status, output.decode(errors="replace"), restored


def case_terminal():
    with game_directory(ARGS.data) as directory:
        program_error = "CRITICAL ERROR, could not init VESA"
        for name, keys in (("Escape", b"\x1b"), ("Ctrl+C", b"\x03")):
            status, output, restored = run_on_terminal(directory, keys)
            check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0,
                  "%s: exit status %r" % (name, status))
            check_report(output, "VESA INIT FAILED", program_error)
            check(restored, "%s: the terminal's settings were not restored" % name)
        # Neither a display nor a terminal: nobody could type Escape, so it ends at once.
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        started = time.monotonic()
        ended = subprocess.run([ARGS.tarvelix, "1"], cwd=directory, env=env,
                               stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=10)
        check(ended.returncode == 0, "exit status %d without a terminal" % ended.returncode)
        check(time.monotonic() - started < 1.5, "without a terminal the game did not end at once")
        check_report(ended.stdout, "VESA INIT FAILED", program_error)


CASES = {"play": case_play, "play_classic": lambda: case_play(["--classic"]),
         "close": case_close, "signal": case_signal, "terminal": case_terminal}

if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--tarvelix", required=True)
    parser.add_argument("--headless")
    parser.add_argument("--data")
    parser.add_argument("--work")
    ARGS = parser.parse_args()
    try:
        CASES[ARGS.case]()
    except Failure as failure:
        print("FAILED: %s" % failure)
        sys.exit(1)
    print("passed")
