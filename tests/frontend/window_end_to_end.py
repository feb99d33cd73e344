#!/usr/bin/env python3
"""End-to-end runs of tarvelix's front end on a real X server (Xvfb with openbox), driven by
xdotool as players would drive it, and of its start-up checks without any display.

Usage: window_end_to_end.py CASE --tarvelix PROGRAM --headless PROGRAM --data DIR
                            [--overlay-pictures PROGRAM] [--work DIR] [--sanitized]
CASE is one of:
  modifiers      with Caps Lock on, then with Shift held, q turns worm 1 (the recording
                 holds a plain q each time, and its replay turns the worm)
  hold           w and x held together for 1.5 s turn worms 1 and 2 steadily, each on the
                 machine's own schedule (seen in the trace of the recording's replay)
  escape_title   Escape during the title screen ends the game within 100 ms, status 0
  pause          P stops the picture (captures 1 s apart are equal), P again resumes it
  record_replay  a game played with --record and ended while paused: tarvelix-headless
                 replays it to a last picture equal to the window's, and F12 saved that
                 picture in the folder the game was started from
  bots           tarvelix 13 --bots 2,3:easy recorded: the computer's worms turned (their
                 keys are in the recording), and tarvelix-headless replays the recording
                 without --bots to the window's last picture
  record_endings a recording ends with the Escape of the last frame whether the game ends by
                 closing, SIGTERM or Ctrl+C, and replays to that frame; killed, it keeps
                 the keys read before
  round_start    a round's first picture in the window during its countdown equals
                 tarvelix-headless's picture with the front end's layer laid over it, and
                 differs from it; with --classic the window shows tarvelix-headless's own
                 frames; Shift+F12 while paused in the countdown saves what the window shows
  quick_load     F5 saves, the game plays on, F8 shows the saved picture again paused: the
                 capture equals tarvelix-headless's picture of the saved frame, and the
                 recording, cut back to it, replays to there
  rewind         Backspace held goes back (the title says so), and the game played on from
                 where it is let go replays from its recording to the window's last picture
  vsync          --vsync on and --vsync off: a game recorded,
                 paused and ended replays in tarvelix-headless to the window's last picture
  from_root      tarvelix 17 started in / finds its data: the title picture and colours
  missing_data   no data files anywhere: status 2 and the places named, before any window;
                 TARVELIX_DATA is looked in first
  command_line   bad options: one line naming them and the usage, status 2; --help, --version
Exits 77 (skipped) when a tool it needs is missing, and fails naming it under CI. With
--work DIR each case plays in DIR/CASE, which stays there when the case fails; otherwise in
a temporary folder. Nothing stays behind when a case passes.
"""

import argparse
import os
import resource
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sdl"))
import end_to_end as e2e  # noqa: E402  (the desktop, captures and checks shared with it)
from end_to_end import Failure, check, need_tools  # noqa: E402

TITLE_SCREEN_SECONDS = 2.0
# The countdown that holds each round's first picture.
COUNTDOWN_SECONDS = 1.5
FRAMES_PER_SECOND = 70
REPEAT_DELAY_FRAMES = 11  # reads from the press to its first repeat: 11 pictures later
REPEAT_PERIOD_FRAMES = 4
X_TOOLS = ("Xvfb", "openbox", "wmctrl", "xdotool", "xwd")


def find_window(desktop, timeout=20):
    """The game window (its title may carry the front end's status) and when it appeared."""
    deadline = time.monotonic() + timeout
    while True:
        found = desktop.run("xdotool", "search", "--onlyvisible", "--name", "^Tarvelix 32")
        if found.returncode == 0 and found.stdout.split():
            return found.stdout.split()[0], time.monotonic()
        check(time.monotonic() < deadline, "no window titled Tarvelix 32")
        time.sleep(0.01)


def window_title(desktop, window):
    return desktop.run("xdotool", "getwindowname", window).stdout.strip()


def start(desktop, directory, *arguments):
    return subprocess.Popen([ARGS.tarvelix] + list(arguments), cwd=directory, env=desktop.env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def start_playing(desktop, directory, *arguments):
    """Starts the game and waits until the round has begun (after its countdown, but with
    --classic); returns the game and window."""
    game = start(desktop, directory, *arguments)
    window, seen = find_window(desktop)
    desktop.run("xdotool", "windowactivate", "--sync", window)
    countdown = 0 if "--classic" in arguments else COUNTDOWN_SECONDS
    time.sleep(max(0.0, seen + TITLE_SCREEN_SECONDS + countdown + 0.5 - time.monotonic()))
    return game, window


def key(desktop, *keys):
    desktop.run("xdotool", "key", "--delay", "40", *keys)


def finish(game, within=10):
    output = e2e.finish_game(game, within)
    e2e.check_report(output, "NO ERRORS", "NO ERRORS")
    return output


def read_recording(path):
    """The recording's frames and keys, as (frame, [tokens]) in file order."""
    lines = []
    with open(path) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                fields = line.split()
                lines.append((int(fields[0]), fields[1:]))
    return lines


def replay_trace(directory, recording, argument="1"):
    """tarvelix-headless's trace of the recording, as {frame: {worm: heading}} for the frames
    of the first round (a new round sets the headings anew)."""
    trace = os.path.join(directory, "replay.csv")
    ran = subprocess.run([ARGS.headless, argument, "--keys", recording, "--trace", trace],
                         cwd=ARGS.data, capture_output=True, text=True)
    check(ran.returncode == 0, "the replay failed: " + ran.stderr)
    headings, dead = {}, set()
    with open(trace) as f:
        next(f)
        for row in f:
            fields = row.split(",")
            frame, worm, alive = int(fields[0]), int(fields[1]), fields[9] == "1"
            if alive and worm in dead:
                headings.pop(frame, None)
                break
            if not alive:
                dead.add(worm)
            headings.setdefault(frame, {})[worm] = float(fields[6])
    return headings


def turn_frames(headings, worm):
    """The frames whose keys turned the worm (its heading differs in the next frame's row)."""
    frames = sorted(headings)
    return [frame for frame, later in zip(frames, frames[1:])
            if headings[later][worm] != headings[frame][worm]]


def read_png(path):
    """An 8-bit palettised PNG as (width, height, indices, palette of (r, g, b))."""
    data = open(path, "rb").read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", path + " is not a PNG")
    position, chunks = 8, {}
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        chunks.setdefault(kind, b"")
        chunks[kind] += data[position + 8:position + 8 + length]
        position += 12 + length
    width, height, depth, colour_type = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    check(depth == 8 and colour_type == 3, path + " is not 8-bit palettised")
    raw = zlib.decompress(chunks[b"IDAT"])
    plte = chunks[b"PLTE"]
    palette = [tuple(plte[3 * i:3 * i + 3]) for i in range(len(plte) // 3)]
    indices, previous = bytearray(), bytearray(width)
    for y in range(height):
        start = y * (width + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + width])
        for x in range(width):
            left = row[x - 1] if x else 0
            up, up_left = previous[x], previous[x - 1] if x else 0
            if kind == 1:
                row[x] = (row[x] + left) & 255
            elif kind == 2:
                row[x] = (row[x] + up) & 255
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else up_left)
                row[x] = (row[x] + predictor) & 255
        indices += row
        previous = row
    return width, height, bytes(indices), palette


def read_colour_png(path):
    """An 8-bit RGB PNG as (width, height, rows of (r, g, b) tuples)."""
    data = open(path, "rb").read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", path + " is not a PNG")
    position, chunks = 8, {}
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        chunks.setdefault(kind, b"")
        chunks[kind] += data[position + 8:position + 8 + length]
        position += 12 + length
    width, height, depth, colour_type = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    check(depth == 8 and colour_type == 2, path + " is not 8-bit RGB")
    raw, stride = zlib.decompress(chunks[b"IDAT"]), 3 * width
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            left = row[x - 3] if x >= 3 else 0
            up, up_left = previous[x], previous[x - 3] if x >= 3 else 0
            if kind == 1:
                row[x] = (row[x] + left) & 255
            elif kind == 2:
                row[x] = (row[x] + up) & 255
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else up_left)
                row[x] = (row[x] + predictor) & 255
        rows.append([tuple(row[3 * x:3 * x + 3]) for x in range(width)])
        previous = row
    return width, height, rows


def headless_shot(directory, frame, argument="1", keys=None):
    """tarvelix-headless's PNG of the given frame (0: the title screen)."""
    shot = os.path.join(directory, "shot%d.png" % frame)
    command = [ARGS.headless, argument, "--shot", "%d:%s" % (frame, shot)]
    if keys:
        command += ["--keys", keys]
    ran = subprocess.run(command, cwd=ARGS.data, capture_output=True, text=True)
    check(ran.returncode == 0, "tarvelix-headless failed: " + ran.stderr)
    return shot


def same_picture(capture, png, skip_rows=range(0)):
    """Whether a window capture shows exactly the PNG's picture in its colours, but in the
    rows skip_rows (where the overlay draws)."""
    width, height, rows = capture
    png_width, png_height, indices, palette = read_png(png)
    if (width, height) != (png_width, png_height):
        return False
    return all(rows[y][x] == palette[indices[y * width + x]]
               for y in range(height) if y not in skip_rows for x in range(width))


def pause_banner_rows(height):
    """The rows of the overlay's pause banner, and of the passing message above it ("loaded
    frame N"), in a window of this height showing the picture whole: two text cells each,
    from six cells above the bottom (a cell is 8 pixels for every 200 rows)."""
    cell = 8 * max(1, height // 200)
    return range(height - 6 * cell, height - cell)


def case_modifiers():
    need_tools(*X_TOOLS)
    with e2e.game_directory(None) as directory:
        recording = os.path.join(directory, "game.keys")
        with e2e.Desktop() as desktop:
            game, _ = start_playing(desktop, directory, "1", "--record", recording)
            key(desktop, "Caps_Lock", "q", "Caps_Lock")
            time.sleep(0.2)
            desktop.run("xdotool", "keydown", "shift")
            key(desktop, "q")
            desktop.run("xdotool", "keyup", "shift")
            time.sleep(0.2)
            key(desktop, "Escape")
            finish(game)
        lines = read_recording(recording)
        steering = [(frame, keys) for frame, keys in lines if keys != ["esc"]]
        check([keys for _, keys in steering] == [["q"], ["q"]],
              "the recording holds %r, not two plain q" % lines)
        headings = replay_trace(directory, recording)
        check(turn_frames(headings, 0) == [frame for frame, _ in steering],
              "worm 1 turned in frames %r, not in %r" % (turn_frames(headings, 0), steering))
        last = max(headings)
        check(headings[last][0] == 0.0, "worm 1's heading is %r after two left turns from 0.25"
              % headings[last][0])


def check_steady(frames, worm):
    """A held key's turns: the press, a pause, then every period, right through the hold."""
    check(len(frames) >= 2, "worm %d turned %d times" % (worm, len(frames)))
    gaps = [b - a for a, b in zip(frames, frames[1:])]
    check(gaps[0] == REPEAT_DELAY_FRAMES and all(g == REPEAT_PERIOD_FRAMES for g in gaps[1:]),
          "worm %d turned in frames %r, not on the repeat schedule" % (worm, frames))
    # At 70 frames a second a hold of 1.5 s gives 25 turns; a loaded machine shows fewer
    # frames in that time, but never the desktop's repeats or a stop when another key is held.
    check(len(frames) >= 12, "worm %d turned only %d times in the hold" % (worm, len(frames)))


def case_hold():
    need_tools(*X_TOOLS)
    with e2e.game_directory(None) as directory:
        recording = os.path.join(directory, "game.keys")
        with e2e.Desktop() as desktop:
            # Four worms: worms 1 and 2 may run into their own circles, and the other two keep the
            # round going, so that their headings in the trace follow the keys alone.
            game, _ = start_playing(desktop, directory, "14", "--record", recording)
            desktop.run("xdotool", "keydown", "w", "x")
            time.sleep(1.5)
            desktop.run("xdotool", "keyup", "w", "x")
            time.sleep(0.2)
            key(desktop, "Escape")
            finish(game)
        headings = replay_trace(directory, recording, "14")
        lines = read_recording(recording)
        for worm, name in ((0, "w"), (1, "x")):
            frames = turn_frames(headings, worm)
            reads = [frame for frame, keys in lines if name in keys and frame < max(headings)]
            check(frames == reads, "worm %d turned in %r, the recording has %s in %r"
                  % (worm, frames, name, reads))
            check_steady(frames, worm + 1)
        print("worms 1 and 2 turned %d and %d times in the hold" %
              (len(turn_frames(headings, 0)), len(turn_frames(headings, 1))))


def case_escape_title():
    need_tools(*X_TOOLS)
    with e2e.game_directory(None) as directory:
        # The sanitizers' checks at exit take their time after the game has ended.
        exit_limit = 2.0 if ARGS.sanitized else 0.1
        with e2e.Desktop() as desktop:
            game = start(desktop, directory, "1")
            window, _ = find_window(desktop)
            desktop.run("xdotool", "windowactivate", "--sync", window)
            time.sleep(0.3)
            pressed = time.monotonic()
            desktop.run("xdotool", "key", "Escape")
            while not desktop.window_gone() and time.monotonic() - pressed < 5:
                time.sleep(0.002)
            closed = time.monotonic() - pressed
            while game.poll() is None and time.monotonic() - pressed < 5:
                time.sleep(0.002)
            ended = time.monotonic() - pressed
            finish(game)
        check(closed < 0.1, "the window closed %.0f ms after Escape on the title screen"
              % (closed * 1000))
        check(ended < exit_limit, "the program ended %.0f ms after Escape on the title screen"
              % (ended * 1000))
        print("window closed %.0f ms, program ended %.0f ms after Escape" % (closed * 1000,
                                                                          ended * 1000))


def case_pause():
    need_tools(*X_TOOLS)
    with e2e.game_directory(None) as directory:
        with e2e.Desktop() as desktop:
            game, window = start_playing(desktop, directory, "1")
            key(desktop, "p")
            time.sleep(0.2)
            before = desktop.capture(window)
            title = window_title(desktop, window)
            time.sleep(1.0)
            after = desktop.capture(window)
            key(desktop, "p")
            time.sleep(0.5)
            resumed = desktop.capture(window)
            resumed_title = window_title(desktop, window)
            key(desktop, "Escape")
            finish(game)
        check(before == after, "the picture changed while paused")
        check("paused" in title, "the window's title '%s' does not say paused" % title)
        check(resumed != after, "the picture did not move on after P again")
        check(resumed_title == "Tarvelix 32", "the title after resuming is '%s'" % resumed_title)


def case_record_replay():
    need_tools(*X_TOOLS)
    with e2e.game_directory(None) as directory:
        recording = os.path.join(directory, "game.keys")
        with e2e.Desktop() as desktop:
            # Started in a folder without data files: they are found beside the program.
            game, window = start_playing(desktop, directory, "1", "--record", recording)
            key(desktop, "q", "x")
            desktop.run("xdotool", "keydown", "z")
            time.sleep(0.6)
            desktop.run("xdotool", "keyup", "z")
            key(desktop, "c", "w")
            time.sleep(0.3)
            key(desktop, "p")
            time.sleep(0.3)
            last = desktop.capture(window)
            key(desktop, "F12")
            deadline = time.monotonic() + 5
            while "saved" not in window_title(desktop, window) and time.monotonic() < deadline:
                time.sleep(0.05)
            saved_title = window_title(desktop, window)
            key(desktop, "Escape")
            finish(game)
        lines = read_recording(recording)
        check(lines and lines[-1][1] == ["esc"], "the recording does not end with Escape")
        final_frame = lines[-1][0]
        check(any("z" in keys for _, keys in lines), "no z in the recording")
        # The picture shown while paused is the last one: the frame that read Escape presented it.
        shot = headless_shot(directory, final_frame, keys=recording)
        check(not same_picture(last, shot), "the window shows no pause banner")
        check(same_picture(last, shot, pause_banner_rows(last[1])),
              "the window's last picture differs from tarvelix-headless's frame %d of the "
              "recording (in %s)" % (final_frame, directory))
        saved = os.path.join(directory, "tarvelix-000.png")
        check(os.path.exists(saved), "F12 saved nothing in the folder the game started in")
        check(open(saved, "rb").read() == open(shot, "rb").read(),
              "the screenshot differs from tarvelix-headless's picture")
        check("tarvelix-000.png" in saved_title,
              "the window's title '%s' does not name the screenshot" % saved_title)
        check(not os.path.exists(os.path.join(ARGS.data, "tarvelix-000.png")),
              "a screenshot landed in the data folder")


def case_bots():
    need_tools(*X_TOOLS)
    with e2e.game_directory(None) as directory:
        recording = os.path.join(directory, "game.keys")
        with e2e.Desktop() as desktop:
            game, window = start_playing(desktop, directory, "13", "--bots", "2,3:easy",
                                         "--record", recording)
            for _ in range(6):
                key(desktop, "q")
                time.sleep(0.5)
            key(desktop, "p")
            time.sleep(0.3)
            last = desktop.capture(window)
            key(desktop, "Escape")
            finish(game)
        lines = read_recording(recording)
        check(lines and lines[-1][1] == ["esc"], "the recording does not end with Escape")
        bot_keys = [k for _, keys in lines for k in keys if k in ("z", "x", "c", "v")]
        check(bot_keys, "the computer's worms 2 and 3 never turned")
        shot = headless_shot(directory, lines[-1][0], argument="13", keys=recording)
        check(same_picture(last, shot, pause_banner_rows(last[1])),
              "the window's last picture differs from tarvelix-headless's replay without "
              "--bots (in %s)" % directory)


def wait_for_title(desktop, window, text, timeout=5):
    """The window's title once it holds text."""
    deadline = time.monotonic() + timeout
    while text not in window_title(desktop, window):
        check(time.monotonic() < deadline,
              "the title never said '%s': '%s'" % (text, window_title(desktop, window)))
        time.sleep(0.02)
    return window_title(desktop, window)


def case_quick_load():
    need_tools(*X_TOOLS)
    with e2e.game_directory(None) as directory:
        recording = os.path.join(directory, "game.keys")
        with e2e.Desktop() as desktop:
            game, window = start_playing(desktop, directory, "1", "--record", recording)
            key(desktop, "q")
            time.sleep(0.3)
            key(desktop, "F5")
            saved_title = wait_for_title(desktop, window, "saved frame")
            saved_frame = int(saved_title.split("saved frame ")[1].split(",")[0])
            key(desktop, "x")
            time.sleep(0.8)
            before_load = desktop.capture(window)
            key(desktop, "F8")
            loaded_title = wait_for_title(desktop, window, "paused")
            time.sleep(0.2)
            loaded = desktop.capture(window)
            key(desktop, "Escape")
            finish(game)
        check("loaded frame %d" % saved_frame in loaded_title,
              "the title '%s' does not name the loaded frame %d" % (loaded_title, saved_frame))
        lines = read_recording(recording)
        check(lines and lines[-1] == (saved_frame, ["esc"]),
              "the recording does not end with Escape in the loaded frame %d: %r"
              % (saved_frame, lines[-3:]))
        check(not any("x" in keys for _, keys in lines),
              "the x of the frames left behind by the load is still recorded")
        shot = headless_shot(directory, saved_frame, keys=recording)
        banner = pause_banner_rows(loaded[1])
        check(same_picture(loaded, shot, banner),
              "the loaded picture differs from tarvelix-headless's frame %d (in %s)"
              % (saved_frame, directory))
        check(not same_picture(before_load, shot, banner),
              "the game did not play on between the save and the load")


def case_rewind():
    need_tools(*X_TOOLS)
    with e2e.game_directory(None) as directory:
        recording = os.path.join(directory, "game.keys")
        with e2e.Desktop() as desktop:
            game, window = start_playing(desktop, directory, "1", "--record", recording)
            key(desktop, "q")
            time.sleep(1.0)
            desktop.run("xdotool", "keydown", "BackSpace")
            rewinding_title = wait_for_title(desktop, window, "rewinding")
            time.sleep(0.3)
            desktop.run("xdotool", "keyup", "BackSpace")
            time.sleep(0.1)
            after_title = window_title(desktop, window)
            key(desktop, "x")
            time.sleep(0.4)
            key(desktop, "p")
            time.sleep(0.3)
            last = desktop.capture(window)
            key(desktop, "Escape")
            finish(game)
        check("rewinding" not in after_title, "still rewinding once let go: " + after_title)
        lines = read_recording(recording)
        check(lines and lines[-1][1] == ["esc"], "the recording does not end with Escape")
        final_frame = lines[-1][0]
        check(any("x" in keys for _, keys in lines), "the x played after the rewind is missing")
        shot = headless_shot(directory, final_frame, keys=recording)
        check(same_picture(last, shot, pause_banner_rows(last[1])),
              "after '%s' the window's last picture differs from tarvelix-headless's frame %d "
              "of the recording (in %s)" % (rewinding_title, final_frame, directory))


def case_vsync():
    """With --vsync on (the default) and --vsync off the game plays on its own clock: a game
    recorded with either, paused and ended, replays in tarvelix-headless to the picture the
    window showed last. Under Xvfb the software renderer grants no vsync, so that --vsync on
    falls back to presenting each picture as it is due."""
    need_tools(*X_TOOLS)
    with e2e.game_directory(None) as directory:
        with e2e.Desktop() as desktop:
            for vsync in ("on", "off"):
                recording = os.path.join(directory, "vsync-%s.keys" % vsync)
                game, window = start_playing(desktop, directory, "1", "--vsync", vsync,
                                             "--record", recording)
                key(desktop, "q", "x")
                time.sleep(0.5)
                key(desktop, "p")
                time.sleep(0.3)
                last = desktop.capture(window)
                key(desktop, "Escape")
                finish(game)
                lines = read_recording(recording)
                check(lines and lines[-1][1] == ["esc"],
                      "--vsync %s: the recording does not end with Escape" % vsync)
                final_frame = lines[-1][0]
                check(final_frame > FRAMES_PER_SECOND // 2,
                      "--vsync %s: only %d frames were played" % (vsync, final_frame))
                shot = headless_shot(directory, final_frame, keys=recording)
                check(same_picture(last, shot, pause_banner_rows(last[1])),
                      "--vsync %s: the window's last picture differs from tarvelix-headless's "
                      "frame %d of the recording (in %s)" % (vsync, final_frame, directory))


def overlay_pictures(directory, argument):
    """tarvelix-overlay-pictures's pictures of the first countdown, by its count."""
    check(ARGS.overlay_pictures, "round_start needs --overlay-pictures")
    prefix = os.path.join(directory, "overlay-")
    ran = subprocess.run([ARGS.overlay_pictures, argument, "2", prefix], cwd=ARGS.data,
                         capture_output=True, text=True)
    check(ran.returncode == 0, "tarvelix-overlay-pictures failed: " + ran.stderr)
    return {count: "%sround-start-%d.png" % (prefix, count) for count in (3, 2, 1)}


def classic_start_frames(desktop, directory):
    """With --classic, a capture just after the title screen is one of tarvelix-headless's
    first frames (no countdown holds the round). It reads the data files from the folder it
    starts in, as the game does."""
    game = start(desktop, ARGS.data, "--classic", "1")
    window, seen = find_window(desktop)
    time.sleep(max(0.0, seen + TITLE_SCREEN_SECONDS + 0.3 - time.monotonic()))
    capture = desktop.capture(window)
    key(desktop, "Escape")
    finish(game)
    frames = range(1, 141)
    command = [ARGS.headless, "1", "--frames", str(max(frames))]
    for frame in frames:
        command += ["--shot", "%d:%s" % (frame, os.path.join(directory, "c%d.png" % frame))]
    ran = subprocess.run(command, cwd=ARGS.data, capture_output=True, text=True)
    check(ran.returncode == 0, "tarvelix-headless failed: " + ran.stderr)
    found = [f for f in frames if same_picture(capture, os.path.join(directory, "c%d.png" % f))]
    check(found, "with --classic the window showed none of tarvelix-headless's frames 1 to %d"
          % max(frames))
    return found[0]


def case_round_start():
    need_tools(*X_TOOLS)
    with e2e.game_directory(None) as directory:
        composed = overlay_pictures(directory, "1")
        with e2e.Desktop() as desktop:
            game = start(desktop, directory, "1")
            window, seen = find_window(desktop)
            desktop.run("xdotool", "windowactivate", "--sync", window)
            time.sleep(max(0.0, seen + TITLE_SCREEN_SECONDS + 0.4 - time.monotonic()))
            counting = desktop.capture(window)
            key(desktop, "p")
            time.sleep(0.3)
            paused = desktop.capture(window)
            key(desktop, "shift+F12")
            deadline = time.monotonic() + 5
            while "saved" not in window_title(desktop, window) and time.monotonic() < deadline:
                time.sleep(0.05)
            key(desktop, "Escape")
            finish(game)
            classic_frame = classic_start_frames(desktop, directory)
        plain = headless_shot(directory, 1)
        check(not same_picture(counting, plain), "the window shows no overlay in the countdown")
        counts = [count for count, png in composed.items() if same_picture(counting, png)]
        check(counts, "the window's countdown differs from tarvelix-headless's first picture "
              "with the front end's layer over it (in %s)" % directory)
        saved = os.path.join(directory, "tarvelix-000.png")
        check(os.path.exists(saved), "Shift+F12 saved nothing")
        check(read_colour_png(saved) == paused,
              "the picture Shift+F12 saved differs from the window's capture (in %s)" % directory)
        print("countdown %d shown as composed; --classic showed frame %d"
              % (counts[0], classic_frame))


def case_record_endings():
    need_tools(*X_TOOLS)
    with e2e.game_directory(None) as directory:
        with e2e.Desktop() as desktop:
            for ending in ("close", "SIGTERM", "SIGINT", "SIGKILL"):
                recording = os.path.join(directory, ending + ".keys")
                game, window = start_playing(desktop, directory, "1", "--record", recording)
                key(desktop, "q")
                time.sleep(0.5)
                if ending == "close":
                    desktop.run("wmctrl", "-c", "Tarvelix 32")
                else:
                    game.send_signal(getattr(signal, ending))
                if ending == "SIGKILL":
                    game.wait(10)
                    lines = read_recording(recording)
                    check([keys for _, keys in lines] == [["q"]],
                          "killed, the recording holds %r, not the q typed before" % lines)
                    continue
                finish(game)
                lines = read_recording(recording)
                check(lines[0][1] == ["q"] and lines[-1][1] == ["esc"] and len(lines) == 2,
                      "%s: the recording holds %r" % (ending, lines))
                headings = replay_trace(directory, recording)
                check(max(headings) == lines[-1][0],
                      "%s: the replay did not end in the recording's last frame" % ending)


def case_from_root():
    need_tools(*X_TOOLS)
    with e2e.game_directory(None) as directory:
        with e2e.Desktop() as desktop:
            desktop.env.pop("TARVELIX_DATA", None)
            game = start(desktop, "/", "17")
            window, seen = find_window(desktop)
            time.sleep(max(0.0, seen + 1.0 - time.monotonic()))
            title = desktop.capture(window)
            time.sleep(max(0.0, seen + TITLE_SCREEN_SECONDS + 0.5 - time.monotonic()))
            playing = desktop.capture(window)
            key(desktop, "Escape")
            finish(game)
        check(same_picture(title, headless_shot(directory, 0, argument="17")),
              "the title screen differs from tarvelix-headless's")
        width, height, rows = playing
        border = e2e.read_palette(os.path.join(ARGS.data, "default.pal"))[15]
        check(rows[0][0] == border and rows[height - 1][width - 1] == border,
              "the board's border is not in the game's colour 15")


def run_alone(command, cwd, env):
    return subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=20)


def no_display_env(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TARVELIX_DATA")}
    env.update(extra)
    return env


def case_missing_data():
    with e2e.game_directory(None) as directory:
        # The program alone in a folder of its own, away from the build's data.
        program = os.path.join(directory, "bin", "tarvelix")
        os.makedirs(os.path.dirname(program))
        shutil.copy(ARGS.tarvelix, program)
        empty = os.path.join(directory, "empty")
        os.makedirs(empty)
        nowhere = os.path.join(directory, "nowhere")
        ended = run_alone([program, "1"], empty, no_display_env(TARVELIX_DATA=nowhere))
        check(ended.returncode == 2, "exit status %d without data files" % ended.returncode)
        check(ended.stdout == "", "the game started: " + ended.stdout)
        for place in (nowhere + " (TARVELIX_DATA)", os.path.join(directory, "bin"),
                      os.path.join(directory, "data"), os.path.join(directory, "share", "tarvelix"),
                      empty + " (the current folder)"):
            check(place in ended.stderr, "%s is not named in:\n%s" % (place, ended.stderr))
        for name in ("fontcmca.dat", "default.pal", "creator.pal", "creator"):
            check(name + " missing" in ended.stderr, name + " is not named as missing")

        # TARVELIX_DATA is where they are: found, although nothing else has them. Without a
        # display or a terminal the game ends at once; its palettes loaded (no file error).
        ended = run_alone([program, "1"], empty, no_display_env(TARVELIX_DATA=ARGS.data))
        check(ended.returncode == 0, "exit status %d with TARVELIX_DATA" % ended.returncode)
        e2e.check_report(ended.stdout, "VESA INIT FAILED", "CRITICAL ERROR, could not init VESA")
        # --classic keeps the game's own handling: it runs, and says so only in its report.
        ended = run_alone([program, "--classic", "1"], empty,
                          no_display_env(TARVELIX_DATA=ARGS.data))
        check(ended.returncode == 0, "exit status %d with --classic" % ended.returncode)
        e2e.check_report(ended.stdout, "LOAD_PAL FILEERROR", "CRITICAL ERROR, could not init VESA")


def case_command_line():
    with e2e.game_directory(None) as directory:
        env = no_display_env()
        for arguments, message in ((["17", "--fast"], "tarvelix: unknown option '--fast'"),
                                   (["--repeat=9:0"], "tarvelix: --repeat takes DELAY_MS:FRAMES, "
                                    "0 to 5000 ms and 1 to 350 frames, not '9:0'"),
                                   (["--replay", os.path.join(directory, "none.keys")],
                                    "tarvelix: %s: cannot read the key script: No such file or "
                                    "directory" % os.path.join(directory, "none.keys"))):
            ended = run_alone([ARGS.tarvelix] + arguments, directory, env)
            check(ended.returncode == 2, "%r: exit status %d" % (arguments, ended.returncode))
            check(ended.stderr.splitlines()[0] == message,
                  "%r: the message is %r" % (arguments, ended.stderr.splitlines()[0]))
            check(ended.stdout == "", "%r: the game started" % arguments)
        check("Usage: tarvelix" in run_alone([ARGS.tarvelix, "--bad"], directory, env).stderr,
              "no usage after a bad option")
        helped = run_alone([ARGS.tarvelix, "--help"], directory, env)
        check(helped.returncode == 0 and "worm 8 8 9" in helped.stdout
              and "--record" in helped.stdout,
              "--help does not list the keys and options")
        version = run_alone([ARGS.tarvelix, "--version"], directory, env)
        check(version.returncode == 0 and version.stdout.startswith("tarvelix "),
              "--version printed %r" % version.stdout)


def size_limited(limit):
    """A file size limit for the child, SIGXFSZ at its default: the program must ignore it."""
    def start():
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return start


def case_hostile_start():
    # Each of these once wrote raw control bytes to the terminal, blocked before the window,
    # emptied the older recording, ended by SIGXFSZ or overwrote a data file.
    with e2e.game_directory(None) as directory:
        data = os.path.join(directory, "data")
        shutil.copytree(ARGS.data, data)
        env = no_display_env(TARVELIX_DATA=data)

        def path(name):
            return os.path.join(directory, name)
        with open(path("e.keys"), "w") as script:
            script.write("1 \x1b]0;PWNED\x07\x1b[2J\n")
        os.mkfifo(path("fifo"))
        with open(path("old.keys"), "w") as old:
            old.write("1 q\n")
        title = open(os.path.join(data, "creator"), "rb").read()
        cases = (
            (["17", "--replay", path("e.keys")], None,
             "unknown key '\\x1b]0;PWNED\\x07\\x1b[2J'"),
            (["17", "--record", path("fifo")], None, "nothing reads this FIFO"),
            (["--host", "--password-file", path("fifo")], None, "nothing writes to this FIFO"),
            (["--host", "--password-file", directory], None, "it is a directory"),
            (["17", "--record", path("old.keys")], size_limited(0), "File too large"),
            (["17", "--record", os.path.join(data, "creator")], None,
             "is the same file as the data file"),
        )
        for arguments, start, message in cases:
            ended = subprocess.run([ARGS.tarvelix] + arguments, cwd=directory, env=env,
                                   stdin=subprocess.DEVNULL, capture_output=True, timeout=20,
                                   preexec_fn=start)
            err = ended.stderr.decode("utf-8", "replace")
            check(ended.returncode == 2,
                  "%r: exit status %d: %s" % (arguments, ended.returncode, err))
            check(message in err, "%r: %r is not in %r" % (arguments, message, err))
            check(b"\x1b" not in ended.stderr, "%r: a raw ESC on standard error" % arguments)
        check(open(path("old.keys")).read() == "1 q\n", "the older recording was emptied")
        check(open(os.path.join(data, "creator"), "rb").read() == title, "creator was replaced")
        check(not [n for n in os.listdir(directory) if n.startswith(".tarvelix-")],
              "a temporary file was left")


CASES = {"modifiers": case_modifiers, "hold": case_hold, "escape_title": case_escape_title,
         "pause": case_pause, "record_replay": case_record_replay, "bots": case_bots,
         "quick_load": case_quick_load, "rewind": case_rewind,
         "round_start": case_round_start, "vsync": case_vsync,
         "record_endings": case_record_endings, "from_root": case_from_root,
         "missing_data": case_missing_data, "command_line": case_command_line,
         "hostile_start": case_hostile_start}

if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--tarvelix", required=True)
    parser.add_argument("--headless", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--overlay-pictures")
    parser.add_argument("--work")
    parser.add_argument("--sanitized", action="store_true",
                        help="the programs are built with the sanitizers")
    ARGS = parser.parse_args()
    e2e.ARGS = ARGS
    try:
        CASES[ARGS.case]()
    except Failure as failure:
        print("FAILED: %s" % failure)
        sys.exit(1)
    print("passed")
