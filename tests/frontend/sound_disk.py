#!/usr/bin/env python3
"""The sound of tarvelix as SDL's disk audio driver writes it to a file, on SDL's dummy video
driver: a game of two worms replayed without keys holds the countdown's steps and the round's
start over each round's first picture, a sound starting at each crash (each ends a round), the
winner's fanfare when a match is won, and silence everywhere else; without any audio device the
game plays on quietly.

Usage: sound_disk.py CASE --tarvelix PROGRAM --headless PROGRAM --data DIR
CASE is one of:
  crashes    the samples hold each round's countdown and start, an effect at the time of each
             crash, and silence between
  match      with --first-to 1: the first round's sounds, then the winner's fanfare a second
             after its crash, and silence between
  no_device  an audio driver that does not exist: the game runs to its end, status 0, and
             says nothing about sound
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SAMPLE_RATE = 22050
FRAMES_PER_SECOND = 70
LAST_FRAME = 900  # two worms going straight crash twice within it, and a third round begins
# The front end's holds: each round's first picture for its countdown of three steps half a
# second apart, then the round starts; a round's last picture for a second; the score screen
# for three seconds in all (the game's own one and two more, since a replay presses no key);
# and the winner's screen, a second after the round's end.
COUNTDOWN_STEP_SECONDS = 0.5
COUNTDOWN_STEPS = 3
ROUND_END_SECONDS = 1.0
SCORE_SCREEN_SECONDS = 3.0
LOUD = 300  # a sample this far from 0 is sound; effects peak at 10000
QUIET_GAP = SAMPLE_RATE // 20  # sounds further apart than this are separate
# How long each sound lasts, a little rounded up: a countdown step 90 ms, the round's start
# 250 ms, a crash with its points and the round's end 340 ms, the fanfare 720 ms.
STEP, START, CRASH, WINNER = "countdown step", "round start", "crash", "winner"
SOUND_SECONDS = {STEP: 0.1, START: 0.26, CRASH: 0.35, WINNER: 0.73}
RISE_SAMPLES = SAMPLE_RATE * 5 // 1000
TOLERANCE_SECONDS = 0.05


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def rounds_of(headless, folder, last_frame):
    """Each round's first frame and the frame in which a worm crashed in it (None while it
    goes on), from tarvelix-headless's trace: a round begins with worm 1 back at its start,
    and its crash is where the other's points grew."""
    subprocess.run([headless, "02", "--frames", str(last_frame), "--trace", "trace.csv"],
                   cwd=folder, check=True, stdout=subprocess.DEVNULL, timeout=60)
    rounds = []
    start_x = None
    points = None
    with open(os.path.join(folder, "trace.csv")) as trace:
        next(trace)
        for line in trace:
            fields = line.strip().split(",")
            frame, worm, x, score = int(fields[0]), fields[1], fields[2], int(fields[11])
            if worm == "0":
                start_x = x if start_x is None else start_x
                if x == start_x and (not rounds or rounds[-1][1] is not None):
                    rounds.append([frame, None])
            elif worm == "1":
                if points is not None and score > points:
                    rounds[-1][1] = frame
                points = score
    return rounds


def expected_sounds(rounds, winner):
    """The sounds in the order heard, as (seconds after the first, kind): the countdown's steps
    and the start over each round's first picture, the crash that ends it, and the fanfare
    after the last round when the match is won."""
    sounds = []
    begins = 0.0
    for number, (first, crash) in enumerate(rounds):
        for step in range(COUNTDOWN_STEPS):
            sounds.append((begins + step * COUNTDOWN_STEP_SECONDS, STEP))
        started = begins + COUNTDOWN_STEPS * COUNTDOWN_STEP_SECONDS
        sounds.append((started, START))
        if crash is None:
            break
        crashed = started + (crash - first) / FRAMES_PER_SECOND
        sounds.append((crashed, CRASH))
        if winner:
            sounds.append((crashed + ROUND_END_SECONDS, WINNER))
            break
        if number + 1 < len(rounds):
            between = (rounds[number + 1][0] - crash - 1) / FRAMES_PER_SECOND
            begins = crashed + ROUND_END_SECONDS + SCORE_SCREEN_SECONDS + between
    return sounds


def play(tarvelix, folder, audio_driver, last_frame, *options):
    """Runs the game to last_frame + 1, where the replay types Escape; returns the result and
    how long it ran."""
    with open(os.path.join(folder, "end.keys"), "w") as keys:
        keys.write("%d esc\n" % (last_frame + 1))
    environment = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER=audio_driver,
                       SDL_DISKAUDIOFILE=os.path.join(folder, "sound.raw"),
                       TARVELIX_DATA=folder)
    started = time.monotonic()
    result = subprocess.run([tarvelix, "02", "--replay", "end.keys"] + list(options),
                            cwd=folder, env=environment, capture_output=True, text=True,
                            timeout=120)
    return result, time.monotonic() - started


def sound_starts(samples):
    """The sample numbers where a sound starts after a quiet gap."""
    starts = []
    last_loud = -QUIET_GAP - 1
    for number, sample in enumerate(samples):
        if abs(sample) > LOUD:
            if number - last_loud > QUIET_GAP:
                starts.append(number)
            last_loud = number
    return starts


def check_heard(args, folder, last_frame, rounds, winner, *options):
    """Plays and checks that the disk driver's samples hold each expected sound at its time
    and are silent everywhere else."""
    result, seconds = play(args.tarvelix, folder, "disk", last_frame, *options)
    check(result.returncode == 0, "tarvelix ended with %d: %s" % (result.returncode,
                                                                  result.stderr))
    with open(os.path.join(folder, "sound.raw"), "rb") as raw:
        data = raw.read()
    samples = struct.unpack("<%dh" % (len(data) // 2), data[:len(data) // 2 * 2])
    check(len(samples) > SAMPLE_RATE, "the disk driver wrote %d samples" % len(samples))
    starts = sound_starts(samples)
    expected = expected_sounds(rounds, winner)
    # The disk driver writes at about real time, a few per cent fast: the file's clock is
    # scaled to the run's.
    scale = len(samples) / SAMPLE_RATE / seconds
    heard = [(start - starts[0]) / SAMPLE_RATE / scale for start in starts]
    listing = "heard at %s s, expected %s" % ([round(t, 3) for t in heard],
                                              [(round(t, 3), kind) for t, kind in expected])
    check(len(starts) == len(expected), listing)
    for at, (due, kind) in zip(heard, expected):
        check(abs(at - due) < TOLERANCE_SECONDS + 0.02 * due,
              "the %s due at %.3f s was heard at %.3f s; %s" % (kind, due, at, listing))
    # Silence before the first sound, between the sounds and to the last sample: not a
    # sample off 0 but in the effect's soft rise just before it is loud.
    quiet_from = 0
    lengths = [int(SOUND_SECONDS[kind] * SAMPLE_RATE * scale) for _, kind in expected]
    for start, length in zip(starts + [len(samples) + RISE_SAMPLES], lengths + [0]):
        noise = [n for n in range(quiet_from, start - RISE_SAMPLES) if samples[n] != 0]
        check(not noise, "not silent at %.3f s" % (noise[0] / SAMPLE_RATE if noise else 0))
        quiet_from = start + length


def crashes(args, folder):
    rounds = rounds_of(args.headless, folder, LAST_FRAME)
    check(len(rounds) == 3 and rounds[1][1] is not None and rounds[2][1] is None,
          "the headless game should end two rounds and begin a third: %s" % rounds)
    check_heard(args, folder, LAST_FRAME, rounds, False)


def match(args, folder):
    rounds = rounds_of(args.headless, folder, LAST_FRAME)[:1]
    check(rounds[0][1] is not None, "the headless game's first round should end: %s" % rounds)
    # Worm 2 wins the first round and so the match; its end comes long before the replay's
    # Escape.
    check_heard(args, folder, 10 * LAST_FRAME, rounds, True, "--first-to", "1")


def no_device(args, folder):
    result, _ = play(args.tarvelix, folder, "no-such-driver", FRAMES_PER_SECOND)
    check(result.returncode == 0, "tarvelix ended with %d" % result.returncode)
    check(result.stderr == "", "tarvelix said: %s" % result.stderr)
    check(not os.path.exists(os.path.join(folder, "sound.raw")), "a sound file was written")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=["crashes", "match", "no_device"])
    parser.add_argument("--tarvelix", required=True)
    parser.add_argument("--headless", required=True)
    parser.add_argument("--data", required=True)
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="tarvelix-sound-")
    try:
        for name in os.listdir(args.data):
            shutil.copy(os.path.join(args.data, name), folder)
        {"crashes": crashes, "match": match, "no_device": no_device}[args.case](args, folder)
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
