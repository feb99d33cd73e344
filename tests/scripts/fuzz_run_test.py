#!/usr/bin/env python3
"""The verdicts of fuzz/run on stand-in harnesses: small scripts that answer as libFuzzer
does (its final statistics, a finding written to the artifact prefix, an exit status), run
by fuzz/run --harnesses from a scratch directory. Each case checks fuzz/run's exit status
and the verdict lines of its table.

Usage: fuzz_run_test.py CASE --script PATH   (CASE: one of CASES below)
"""
import argparse
import os
import stat
import subprocess
import sys
import tempfile

# What a stand-in does, as a shell script run with libFuzzer's arguments.
RUNS_TO_ITS_END = """\
echo "INFO: Seed: 1"
echo "#1234 DONE cov: 10 ft: 10 corp: 1/1b exec/s: 1234 rss: 30Mb"
echo "stat::number_of_executed_units: 1234"
"""
FINDS_A_CRASH = """\
for argument; do
  case $argument in -artifact_prefix=*) prefix=${argument#-artifact_prefix=} ;; esac
done
echo "#77 NEW cov: 3"
echo "==1==ERROR: AddressSanitizer: heap-buffer-overflow"
printf 'x' >"${prefix}crash-0123"
exit 1
"""
CANNOT_START = """\
echo "fuzz_broken: error while loading shared libraries: libmissing.so" >&2
exit 127
"""
STOPS_WITHOUT_STATISTICS = """\
echo "INFO: Seed: 1"
echo "#10 INITED"
"""
FAILS_AFTER_ITS_STATISTICS = RUNS_TO_ITS_END + "exit 3\n"

# Each case: the stand-ins by name, fuzz/run's exit status, and lines its output must hold
# (runs of spaces count as one).
CASES = {
    "all_ran": ({"alpha": RUNS_TO_ITS_END, "beta": RUNS_TO_ITS_END}, 0,
                ["alpha 1234 0 ok", "beta 1234 0 ok"]),
    "finding": ({"alpha": RUNS_TO_ITS_END, "beta": FINDS_A_CRASH}, 1,
                ["alpha 1234 0 ok", "beta 77 1 found", "crash-0123"]),
    "harness_never_started": ({"alpha": RUNS_TO_ITS_END, "broken": CANNOT_START}, 1,
                              ["alpha 1234 0 ok",
                               "broken ? 0 never ran to its end (exit status 127)"]),
    "stopped_early": ({"alpha": STOPS_WITHOUT_STATISTICS}, 1,
                      ["alpha 10 0 never ran to its end (exit status 0)"]),
    "failed_without_finding": ({"alpha": FAILS_AFTER_ITS_STATISTICS}, 1,
                               ["alpha 1234 0 failed with exit status 3"]),
    "no_harnesses": ({}, 1, ["no fuzz harnesses in"]),
}


def write_stand_in(directory, name, body):
    path = os.path.join(directory, f"fuzz_{name}")
    with open(path, "w") as f:
        f.write("#!/usr/bin/env bash\n" + body)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--script", required=True)
    options = parser.parse_args()
    stand_ins, expected_status, expected_lines = CASES[options.case]
    with tempfile.TemporaryDirectory(prefix="tarvelix-fuzz-run-test-") as scratch:
        harnesses = os.path.join(scratch, "bin")
        os.mkdir(harnesses)
        for name, body in stand_ins.items():
            write_stand_in(harnesses, name, body)
        done = subprocess.run(["bash", options.script, "1", "--harnesses", harnesses],
                              capture_output=True, text=True, timeout=60)
    output = done.stdout + done.stderr
    lines = "\n".join(" ".join(line.split()) for line in output.splitlines())
    failures = []
    if done.returncode != expected_status:
        failures.append(f"exit status {done.returncode}, expected {expected_status}")
    failures += [f"no line holds {line!r}" for line in expected_lines if line not in lines]
    if failures:
        print("\n".join(failures))
        print("--- output of fuzz/run:\n" + output)
        sys.exit(1)
    print(f"{options.case}: exit status {done.returncode} as expected")


if __name__ == "__main__":
    main()
