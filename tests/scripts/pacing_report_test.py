#!/usr/bin/env python3
"""The verdicts of bench/pacing_report on pacing logs made here: each case writes a log of
pictures at known times and checks the exit status and the lines that name what was met
and what was missed.

Usage: pacing_report_test.py CASE --script PATH   (CASE: one of CASES below)
"""
import argparse
import os
import subprocess
import sys
import tempfile

FRAME_NS = round(1e9 / 70)


def pictures(intervals_ns, cpu_share, start_ns=1_000_000_000):
    """Samples of pictures shown after the given intervals, the process using cpu_share of
    a core all along."""
    wall = start_ns
    samples = [(wall, round(wall * cpu_share))]
    for interval in intervals_ns:
        wall += interval
        samples.append((wall, round(wall * cpu_share)))
    return samples


def steady(seconds, interval_ns=FRAME_NS):
    return [interval_ns] * round(seconds * 1e9 / interval_ns)


def jittery(seconds):
    """70 pictures a second on average, but one interval in 40 is 6 ms late and the
    others make up for it: the rate is right, its p99 is not."""
    intervals = []
    for n in range(round(seconds * 70)):
        intervals.append(FRAME_NS + 6_000_000 if n % 40 == 0 else FRAME_NS - 6_000_000 // 39)
    return intervals


def with_title_screens(seconds):
    """Stretches of play at 70 a second with a 3-second title or score screen between
    them: the screens are no frames and must not count."""
    intervals = []
    for _ in range(3):
        intervals += steady(seconds / 3)
        intervals.append(3_000_000_000)
    return intervals[:-1]


# Each case: the log's text (None: no log at all), the exit status, and lines that the
# output must hold.
CASES = {
    "all_met": (pictures(steady(10), 0.05), 0,
                ["goal 70.0 within 0.5%: met", "of 14.286 ms: met", "goal under 15%: met"]),
    "title_screens_left_out": (pictures(with_title_screens(12), 0.05), 0,
                               ["stretches of play 3", "within 0.5%: met", "ms: met"]),
    "slow": (pictures(steady(10, round(1e9 / 60)), 0.05), 1,
             ["within 0.5%: MISSED", "missed: frames per second"]),
    "late_pictures": (pictures(jittery(10), 0.05), 1,
                      ["within 0.5%: met", "of 14.286 ms: MISSED", "missed: interval p99"]),
    "busy": (pictures(steady(10), 0.2), 1, ["goal under 15%: MISSED", "missed: CPU"]),
    "too_short": (pictures(steady(0.5), 0.05), 1, ["no stretch of play long enough"]),
    "no_picture": ([], 1, ["the game never presented one"]),
    "no_log": (None, 1, ["the game never presented a picture"]),
}


def log_text(samples):
    return "renderer software\n" + "".join(f"{wall} {cpu}\n" for wall, cpu in samples)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--script", required=True)
    options = parser.parse_args()
    samples, expected_status, expected_lines = CASES[options.case]
    with tempfile.TemporaryDirectory(prefix="tarvelix-pacing-test-") as scratch:
        log = os.path.join(scratch, "log")
        if samples is not None:
            with open(log, "w") as f:
                f.write(log_text(samples))
        done = subprocess.run([sys.executable, options.script, log, "2"], capture_output=True,
                              text=True, timeout=60)
    output = done.stdout + done.stderr
    failures = []
    if done.returncode != expected_status:
        failures.append(f"exit status {done.returncode}, expected {expected_status}")
    failures += [f"no line holds {line!r}" for line in expected_lines if line not in output]
    if failures:
        print("\n".join(failures))
        print("--- output of bench/pacing_report:\n" + output)
        sys.exit(1)
    print(f"{options.case}: exit status {done.returncode} as expected")


if __name__ == "__main__":
    main()
