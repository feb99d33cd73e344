#!/usr/bin/env python3
"""The sound of tarvelix as SDL's disk audio driver writes it to a file, on SDL's dummy video
driver: a game of two worms replayed without keys holds a sound starting at each crash (each
ends a round) and silence everywhere else; without any audio device the game plays on quietly.

Usage: sound_disk.py CASE --tarvelix PROGRAM --headless PROGRAM --data DIR
CASE is one of:
  crashes    the samples hold an effect at the time of each crash and silence between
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
LAST_FRAME = 900  # two worms going straight crash twice within it
# Between a round's last frame and the next round's first the front end holds the round's end
# for a second, the score screen for three seconds in all (the game's own one and two more,
# since a replay presses no key) and the next round's first picture for its countdown.
ROUND_END_SECONDS = 1.0
SCORE_SCREEN_SECONDS = 3.0
COUNTDOWN_SECONDS = 1.5
LOUD = 300  # a sample this far from 0 is sound; effects peak at 10000
QUIET_GAP = SAMPLE_RATE // 10  # sounds further apart than this are separate
EFFECT_SAMPLES = SAMPLE_RATE * 400 // 1000  # the longest effect of a crash lasts 340 ms
RISE_SAMPLES = SAMPLE_RATE * 5 // 1000
TOLERANCE_SECONDS = 0.05


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def crash_frames(headless, folder):
    """The frames in which a worm crashed: those in which the other's points grew."""
    subprocess.run([headless, "02", "--frames", str(LAST_FRAME), "--trace", "trace.csv"],
                   cwd=folder, check=True, stdout=subprocess.DEVNULL, timeout=60)
    points = {}
    frames = []
    with open(os.path.join(folder, "trace.csv")) as trace:
        next(trace)
        for line in trace:
            fields = line.strip().split(",")
            frame, worm, score = int(fields[0]), fields[1], int(fields[11])
            if worm in points and score > points[worm]:
                frames.append(frame)
            points[worm] = score
    return frames


def play(tarvelix, folder, audio_driver, last_frame):
    """Runs the game to last_frame + 1, where the replay types Escape; returns the result and
    how long it ran."""
    with open(os.path.join(folder, "end.keys"), "w") as keys:
        keys.write("%d esc\n" % (last_frame + 1))
    environment = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER=audio_driver,
                       SDL_DISKAUDIOFILE=os.path.join(folder, "sound.raw"),
                       TARVELIX_DATA=folder)
    started = time.monotonic()
    result = subprocess.run([tarvelix, "02", "--replay", "end.keys"], cwd=folder,
                            env=environment, capture_output=True, text=True, timeout=120)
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


def crashes(args, folder):
    frames = crash_frames(args.headless, folder)
    check(len(frames) == 2, "the headless game should crash twice, crashed in %s" % frames)
    result, seconds = play(args.tarvelix, folder, "disk", LAST_FRAME)
    check(result.returncode == 0, "tarvelix ended with %d: %s" % (result.returncode,
                                                                  result.stderr))
    with open(os.path.join(folder, "sound.raw"), "rb") as raw:
        data = raw.read()
    samples = struct.unpack("<%dh" % (len(data) // 2), data[:len(data) // 2 * 2])
    check(len(samples) > SAMPLE_RATE, "the disk driver wrote %d samples" % len(samples))
    starts = sound_starts(samples)
    check(len(starts) == len(frames),
          "sounds start at %s s, crashes were in frames %s" %
          ([round(s / SAMPLE_RATE, 3) for s in starts], frames))
    # Silence before the first sound and between the sounds, to the last sample: not a
    # sample off 0 but in the effect's soft rise just before it is loud.
    quiet_from = 0
    for start in starts + [len(samples) + RISE_SAMPLES]:
        noise = [n for n in range(quiet_from, start - RISE_SAMPLES) if samples[n] != 0]
        check(not noise, "not silent at %.3f s" % (noise[0] / SAMPLE_RATE if noise else 0))
        quiet_from = start + EFFECT_SAMPLES
    # The disk driver writes at about real time, a few per cent fast: the file's clock is
    # scaled to the run's.
    scale = len(samples) / SAMPLE_RATE / seconds
    heard = (starts[1] - starts[0]) / SAMPLE_RATE / scale
    between_rounds = ROUND_END_SECONDS + SCORE_SCREEN_SECONDS + COUNTDOWN_SECONDS
    played = (frames[1] - frames[0]) / FRAMES_PER_SECOND + between_rounds
    check(abs(heard - played) < TOLERANCE_SECONDS + 0.02 * played,
          "crashes %.3f s apart in the game, their sounds %.3f s apart" % (played, heard))


def no_device(args, folder):
    result, _ = play(args.tarvelix, folder, "no-such-driver", FRAMES_PER_SECOND)
    check(result.returncode == 0, "tarvelix ended with %d" % result.returncode)
    check(result.stderr == "", "tarvelix said: %s" % result.stderr)
    check(not os.path.exists(os.path.join(folder, "sound.raw")), "a sound file was written")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=["crashes", "no_device"])
    parser.add_argument("--tarvelix", required=True)
    parser.add_argument("--headless", required=True)
    parser.add_argument("--data", required=True)
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="tarvelix-sound-")
    try:
        for name in os.listdir(args.data):
            shutil.copy(os.path.join(args.data, name), folder)
        {"crashes": crashes, "no_device": no_device}[args.case](args, folder)
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
