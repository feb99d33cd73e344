#!/usr/bin/env python3
"""A game across machines with tarvelix's window on one side (Xvfb with openbox, driven by
xdotool) and tarvelix-headless on the other, on loopback, with the ports chosen by the
system at run time (--host=0) and read from what the host says.

Usage: window_netplay.py CASE --tarvelix PROGRAM --headless PROGRAM --data DIR
CASE is one of:
  host_window   the window hosts, a headless machine joins: Enter in the lobby starts, the
                window's q steers the host's worm 1, the joiner's script steers worm 2; the
                joiner's trace and picture equal a headless run of the merged keys (the
                window's --record), and the host's Escape ends both machines in one frame
  join_window   a headless machine hosts, the window joins: its q/w pair steers its worm 2,
                and its Escape makes it leave while the host plays on to its last frame
and each with _lockstep or _rollback after it: both machines play that way. In rollback
the joiner's trace (its confirmed frames) must still equal the run of the window's record,
which holds the confirmed keys only.
  x_server_dies (alone, in lockstep) the window joins and the X server dies in the middle of the game: the window
                ends within seconds instead of spinning in its exit handler, and the host
                plays on without it
Exits 77 (skipped) when a tool it needs is missing, and fails naming it under CI.
"""

import argparse
import heapq
import os
import queue
import re
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sdl"))
import end_to_end as e2e  # noqa: E402  (the desktop shared with the window tests)
from end_to_end import Failure, check, need_tools  # noqa: E402

X_TOOLS = ("Xvfb", "openbox", "wmctrl", "xdotool")
SHOT_FRAME = 120  # reached by both cases well before their ends


class Machine:
    """A program of the game with its standard error read line by line as it comes."""

    def __init__(self, command, cwd, env):
        self.process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True)
        self.lines = queue.Queue()
        self.seen = []
        self.out = []
        threading.Thread(target=self._read, args=(self.process.stderr, self.lines),
                         daemon=True).start()
        threading.Thread(target=self._read_all, daemon=True).start()

    @staticmethod
    def _read(stream, into):
        for line in stream:
            into.put(line.rstrip("\n"))

    def _read_all(self):
        self.out.append(self.process.stdout.read())

    def wait_for_line(self, pattern, timeout=20):
        """The first match of pattern in a line said from now on."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self.lines.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                raise Failure("no line matching %r; said so far:\n%s"
                              % (pattern, "\n".join(self.seen)))
            self.seen.append(line)
            found = re.search(pattern, line)
            if found:
                return found

    def finish(self, within=15):
        try:
            self.process.wait(timeout=within)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise Failure("%s did not end within %.0f s" % (self.process.args[0], within))
        time.sleep(0.1)
        while not self.lines.empty():
            self.seen.append(self.lines.get())
        return self.process.returncode, "\n".join(self.seen)


class DelayingRelay:
    """Carries one joiner's datagrams to the host's port on loopback and back, each after a
    fixed delay, so that every key of the other machine comes late to both."""

    def __init__(self, host_port, delay_s):
        self.host = ("127.0.0.1", int(host_port))
        self.delay_s = delay_s
        self.outside = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.outside.bind(("127.0.0.1", 0))
        self.port = self.outside.getsockname()[1]
        self.inside = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.inside.bind(("127.0.0.1", 0))
        self.joiner = None
        self.due = []  # (time, order, socket, datagram, address)
        self.order = 0
        self.running = True
        threading.Thread(target=self._run, daemon=True).start()

    def _run(self):
        while self.running:
            wait = 0.005 if not self.due else max(0, self.due[0][0] - time.monotonic())
            ready, _, _ = select.select([self.outside, self.inside], [], [], min(wait, 0.005))
            for sock in ready:
                datagram, sender = sock.recvfrom(65536)
                if sock is self.outside:
                    self.joiner = sender
                    self._later(self.inside, datagram, self.host)
                elif self.joiner is not None:
                    self._later(self.outside, datagram, self.joiner)
            while self.due and self.due[0][0] <= time.monotonic():
                _, _, sock, datagram, address = heapq.heappop(self.due)
                sock.sendto(datagram, address)

    def _later(self, sock, datagram, address):
        self.order += 1
        heapq.heappush(self.due, (time.monotonic() + self.delay_s, self.order, sock, datagram,
                                  address))

    def stop(self):
        self.running = False


def window_of(desktop):
    found, _ = desktop_window(desktop)
    desktop.run("xdotool", "windowactivate", "--sync", found)
    return found


def desktop_window(desktop, timeout=20):
    deadline = time.monotonic() + timeout
    while True:
        found = desktop.run("xdotool", "search", "--onlyvisible", "--name", "^Tarvelix 32")
        if found.returncode == 0 and found.stdout.split():
            return found.stdout.split()[0], time.monotonic()
        check(time.monotonic() < deadline, "no window titled Tarvelix 32")
        time.sleep(0.02)


def hold(desktop, key_name, seconds):
    desktop.run("xdotool", "keydown", key_name)
    time.sleep(seconds)
    desktop.run("xdotool", "keyup", key_name)


def write_keys(path, lines):
    with open(path, "w") as f:
        f.write("".join(line + "\n" for line in lines))


def key_lines(path):
    with open(path) as f:
        return [line.split() for line in f if line.strip() and not line.startswith("#")]


def keys_of(path, token):
    """The frames of the key script at path that hold the token."""
    return [int(fields[0]) for fields in key_lines(path) if token in fields[1:]]


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def headless(*arguments):
    ran = subprocess.run([ARGS.headless] + list(arguments), cwd=ARGS.data, capture_output=True,
                         text=True)
    check(ran.returncode == 0, "tarvelix-headless %s: status %d\n%s"
          % (" ".join(arguments), ran.returncode, ran.stderr))


def last_frame(said):
    found = re.search(r"netplay: machine \d+, input delay \d+ frames, last frame (\d+)", said)
    check(found is not None, "no netplay summary in:\n" + said)
    return int(found.group(1))


# How each mode is asked for, the input delay the host is given in it and how long the relay
# holds each datagram: in rollback no delay and a round trip of 80 ms, so that every key of
# the other machine comes late and is rolled back for.
MODES = {"lockstep": (["--lockstep"], 4, 0.0), "rollback": ([], 0, 0.04)}


def check_rolled_back(mode, *said_by_machines):
    """Each machine in rollback rolled back at least once."""
    if mode != "rollback":
        return
    for said in said_by_machines:
        found = re.search(r"rollback: (\d+) rollbacks", said)
        check(found is not None and int(found.group(1)) > 0,
              "a machine never rolled back:\n" + said)


def case_host_window(mode):
    need_tools(*X_TOOLS)
    mode_options, delay, relay_delay = MODES[mode]
    directory = tempfile.mkdtemp(prefix="tarvelix-net-")
    path = lambda name: os.path.join(directory, name)  # noqa: E731
    # The joiner's worm 2 turns right now and then from the first frames on.
    write_keys(path("joiner.keys"), ["%d x" % frame for frame in range(20, 400, 9)])
    with e2e.Desktop() as desktop:
        host = Machine([ARGS.tarvelix, "--host=0", "1", "--input-delay", str(delay),
                        "--record", path("window.keys")] + mode_options, directory,
                       desktop.env)
        port = host.wait_for_line(r"hosting on UDP port (\d+)").group(1)
        relay = DelayingRelay(port, relay_delay)
        # A headless joiner skips the title screen's wait and so plays as far ahead of the
        # window as it may; allowed fewer frames ahead than the round trip, it falls behind,
        # and the window's guesses of its keys fail.
        joiner_options = mode_options + (["--max-rollback", "4"] if mode == "rollback" else [])
        joiner = Machine([ARGS.headless, "--join", "127.0.0.1:%d" % relay.port] + joiner_options +
                         ["--keys", path("joiner.keys"), "--trace", path("joiner.csv"),
                          "--shot", "%d:%s" % (SHOT_FRAME, path("joiner.png"))],
                         ARGS.data, os.environ)
        window = window_of(desktop)
        host.wait_for_line(r"lobby: .*machine 2 \(worm 2\)")
        desktop.run("xdotool", "key", "--window", window, "Return")
        host.wait_for_line(r"the game begins")
        time.sleep(2.5)  # the rest of the title screen and the first frames
        hold(desktop, "q", 0.5)
        time.sleep(3.0)
        desktop.run("xdotool", "key", "Escape")
        host_status, host_said = host.finish()
        joiner_status, joiner_said = joiner.finish()
        relay.stop()
    check(host_status == 0, "the window ended with status %d:\n%s" % (host_status, host_said))
    check(joiner_status == 0, "the joiner ended with status %d:\n%s\nthe window said:\n%s"
          % (joiner_status, joiner_said, host_said))
    check_rolled_back(mode, host_said, joiner_said)
    window_keys = path("window.keys")
    check(keys_of(window_keys, "q"), "the window's q never reached the game")
    check(keys_of(window_keys, "x") and keys_of(window_keys, "x")[0] == 20 + delay,
          "the joiner's first x is not read %d frames after it was typed" % delay)
    ended = keys_of(window_keys, "esc")
    check(ended and ended[-1] == last_frame(joiner_said),
          "the window ended in frame %s, the joiner in frame %d"
          % (ended, last_frame(joiner_said)))
    headless("1", "--keys", window_keys, "--trace", path("merged.csv"),
             "--shot", "%d:%s" % (SHOT_FRAME, path("merged.png")))
    check(read_bytes(path("joiner.csv")) == read_bytes(path("merged.csv")),
          "the joiner's trace differs from a run of the merged keys")
    check(read_bytes(path("joiner.png")) == read_bytes(path("merged.png")),
          "the joiner's picture of frame %d differs from a run of the merged keys" % SHOT_FRAME)
    shutil.rmtree(directory)


def case_join_window(mode):
    need_tools(*X_TOOLS)
    mode_options, delay, relay_delay = MODES[mode]
    directory = tempfile.mkdtemp(prefix="tarvelix-net-")
    path = lambda name: os.path.join(directory, name)  # noqa: E731
    frames = 700
    with e2e.Desktop() as desktop:
        # The host's worm 1 turns left now and then, which the window learns late.
        write_keys(path("host-script.keys"), ["%d w" % frame for frame in range(30, 600, 11)])
        host = Machine([ARGS.headless, "1", "--host", "0", "--peers", "1", "--frames",
                        str(frames), "--input-delay", str(max(0, delay - 1)), "--keys",
                        path("host-script.keys"), "--record", path("host.keys")] +
                       mode_options,
                       ARGS.data, os.environ)
        port = host.wait_for_line(r"hosting on UDP port (\d+)").group(1)
        relay = DelayingRelay(port, relay_delay)
        joiner = Machine([ARGS.tarvelix, "--join", "127.0.0.1:%d" % relay.port] + mode_options,
                         directory, desktop.env)
        host.wait_for_line(r"the game begins")
        window_of(desktop)
        time.sleep(2.5)
        hold(desktop, "q", 0.4)
        time.sleep(0.3)
        desktop.run("xdotool", "key", "Escape")
        joiner_status, joiner_said = joiner.finish()
        host_status, host_said = host.finish(30)
        relay.stop()
    check(joiner_status == 0,
          "the window ended with status %d:\n%s" % (joiner_status, joiner_said))
    check("leaving the game in frame" in joiner_said, "the window did not say it left:\n"
          + joiner_said)
    check(host_status == 0, "the host ended with status %d:\n%s" % (host_status, host_said))
    check(re.search(r"machine 2 .*left", host_said) is not None,
          "the host did not say that machine 2 left:\n" + host_said)
    check(last_frame(host_said) == frames + 1,
          "the host ended in frame %d, not %d" % (last_frame(host_said), frames + 1))
    check_rolled_back(mode, host_said, joiner_said)
    host_keys = path("host.keys")
    # Worm 2's left key is z: the joiner's first pair steers its first worm.
    check(keys_of(host_keys, "z"), "the window's q did not turn its worm 2")
    check(not keys_of(host_keys, "q"), "the window's q turned worm 1, which it does not steer")
    shutil.rmtree(directory)


def case_x_server_dies(mode):
    need_tools(*X_TOOLS)
    directory = tempfile.mkdtemp(prefix="tarvelix-net-")
    frames = 1400
    mode_options = MODES[mode][0]
    with e2e.Desktop() as desktop:
        host = Machine([ARGS.headless, "1", "--host", "0", *mode_options, "--peers", "1",
                        "--frames", str(frames), "--input-delay", "3"], ARGS.data, os.environ)
        port = host.wait_for_line(r"hosting on UDP port (\d+)").group(1)
        joiner = Machine([ARGS.tarvelix, "--join", "127.0.0.1:" + port], directory,
                         desktop.env)
        host.wait_for_line(r"the game begins")
        window_of(desktop)
        time.sleep(1.5)
        desktop.xvfb.kill()
        desktop.xvfb.wait()
        joiner_status, joiner_said = joiner.finish(10)
        host_status, host_said = host.finish(40)
    check(joiner_status != 0, "the window ended with status 0 without its display:\n"
          + joiner_said)
    check(host_status == 0, "the host ended with status %d:\n%s" % (host_status, host_said))
    check(re.search(r"machine 2 .*(left|dropped)", host_said) is not None,
          "the host did not say that machine 2 went:\n" + host_said)
    shutil.rmtree(directory)


CASES = {"%s_%s" % (name, mode): (case, mode) for name, case in
         (("host_window", case_host_window), ("join_window", case_join_window))
         for mode in MODES}
CASES["x_server_dies"] = (case_x_server_dies, "lockstep")

if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--tarvelix", required=True)
    parser.add_argument("--headless", required=True)
    parser.add_argument("--data", required=True)
    ARGS = parser.parse_args()
    e2e.ARGS = ARGS
    try:
        case, mode = CASES[ARGS.case]
        case(mode)
    except Failure as failure:
        print("FAILED: %s" % failure)
        sys.exit(1)
    print("passed")
