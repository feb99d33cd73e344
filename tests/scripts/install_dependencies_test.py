#!/usr/bin/env python3
"""scripts/install-dependencies where it cannot install: not root without sudo, no apt-get,
a cmake too old for the presets. Each case runs the script with stand-in commands on a
PATH of its own and expects exit status 2 and one line that says what is needed."""

import os
import shutil
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "install-dependencies")
# Real commands the script uses, linked into each case's PATH.
TOOLS = ("sed", "sort", "head", "cat", "printf")

NOT_INSTALLED = "#!/bin/sh\nexit 1\n"
INSTALLED = "#!/bin/sh\necho 'install ok installed'\n"
UNPRIVILEGED = "#!/bin/sh\necho 1000\n"


def cmake_of(version):
    return "#!/bin/sh\necho 'cmake version %s'\n" % version


CASES = [
    ("not root, no sudo",
     {"dpkg-query": NOT_INSTALLED, "apt-get": "#!/bin/sh\nexit 0\n", "id": UNPRIVILEGED,
      "cmake": cmake_of("3.25.1")},
     "not root and no sudo; as root run: apt-get install g++"),
    ("no apt-get",
     {"dpkg-query": NOT_INSTALLED, "id": UNPRIVILEGED, "cmake": cmake_of("3.25.1")},
     "no apt-get here; install these Debian 12 packages"),
    ("cmake too old",
     {"dpkg-query": INSTALLED, "apt-get": "#!/bin/sh\nexit 0\n", "id": UNPRIVILEGED,
      "cmake": cmake_of("3.18.4")},
     "cmake 3.25 or newer is needed for the presets; this is cmake 3.18.4"),
    ("no cmake",
     {"dpkg-query": INSTALLED, "apt-get": "#!/bin/sh\nexit 0\n", "id": UNPRIVILEGED},
     "cmake 3.25 or newer is needed and none was found"),
]


def run_case(commands):
    with tempfile.TemporaryDirectory(prefix="tarvelix-deps-") as bin_dir:
        for tool in TOOLS:
            os.symlink(shutil.which(tool), os.path.join(bin_dir, tool))
        for name, text in commands.items():
            path = os.path.join(bin_dir, name)
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, 0o755)
        return subprocess.run([shutil.which("bash"), SCRIPT], env={"PATH": bin_dir},
                              capture_output=True, text=True, timeout=30)


def main():
    failures = 0
    for name, commands, expected in CASES:
        result = run_case(commands)
        lines = result.stderr.splitlines()
        if result.returncode != 2 or len(lines) != 1 or expected not in lines[0]:
            failures += 1
            print("FAILED %s: status %d, stderr %r, stdout %r"
                  % (name, result.returncode, result.stderr, result.stdout))
        else:
            print("passed %s: %s" % (name, lines[0]))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
