#!/usr/bin/env python3
"""Runs the shell examples of the README as a reader would.

usage: readme_examples.py README.md BUILD_DIR [--list]

Every fenced block whose info string is "sh" is run, in the README's order,
in one bash process (so a folder changed to or a simulator started in one
block is there for the next), from a scratch folder in which "build" is a
link to BUILD_DIR: "build/bin/..." means what it means in a checkout. Nothing
else is substituted. Each command must end with status 0, or with the status
its line names in a trailing comment "# exit status N"; a command ending in
"&" runs in the background and is stopped when the run ends. Blocks marked
otherwise ("ini", "console" for the desktop program's own lines) are only
shown. --list prints the commands instead of running them.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^(\s*)```\s*(\S*)\s*$")
EXPECT = re.compile(r"#\s*exit status (\d+)\s*$")


def commands(readme):
    """(line number, command text, expected status or None for background)."""
    found = []
    lines = open(readme, encoding="utf-8").read().splitlines()
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        indent, info = m.group(1), m.group(2)
        body = []
        i += 1
        while i < len(lines) and not FENCE.match(lines[i]):
            body.append((i + 1, lines[i][len(indent):] if lines[i].startswith(indent) else lines[i].lstrip()))
            i += 1
        i += 1  # the closing fence
        if info != "sh":
            continue
        pending, start = "", 0
        for number, text in body:
            if not pending:
                start = number
            if text.rstrip().endswith("\\"):
                pending += text.rstrip()[:-1] + " "
                continue
            command = (pending + text).strip()
            pending = ""
            if not command or command.startswith("#"):
                continue
            m = EXPECT.search(command)
            expected = int(m.group(1)) if m else 0
            if command.rstrip().endswith("&"):
                expected = None
            found.append((start, command, expected))
    return found


def script(found, readme):
    out = ["trap 'kill $(jobs -p) 2>/dev/null; wait 2>/dev/null' EXIT"]
    for line, command, expected in found:
        out.append(f"echo '+ {readme}:{line}' >&2")
        out.append(command)
        if expected is None:
            continue
        out.append(
            f"__rc=$?; if [ $__rc -ne {expected} ]; then "
            f"echo '{readme}:{line}: exit status '$__rc', expected {expected}' >&2; exit 1; fi"
        )
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    readme, build = sys.argv[1], os.path.abspath(sys.argv[2])
    found = commands(readme)
    if "--list" in sys.argv[3:]:
        for line, command, expected in found:
            print(f"{line}: {command}  [{'background' if expected is None else expected}]")
        return 0
    # A README without runnable examples is a fault of the README, not a pass.
    if len(found) < 10:
        print(f"{readme}: only {len(found)} runnable commands found", file=sys.stderr)
        return 1
    scratch = tempfile.mkdtemp(prefix="readme-")
    try:
        os.symlink(build, os.path.join(scratch, "build"))
        env = dict(os.environ)
        # The reader's own folders: settings, history, the change journal and
        # the single-instance lock stay inside the scratch folder.
        env["HOME"] = os.path.join(scratch, "home")
        env["XDG_CONFIG_HOME"] = os.path.join(scratch, "home", ".config")
        env["XDG_DATA_HOME"] = os.path.join(scratch, "home", ".local", "share")
        env["XDG_RUNTIME_DIR"] = scratch
        os.makedirs(env["HOME"])
        run = subprocess.run(["bash", "-c", script(found, os.path.basename(readme))], cwd=scratch, env=env,
                             stdin=subprocess.DEVNULL, timeout=240)
        if run.returncode != 0:
            print(f"FAILED: the README's examples (status {run.returncode})", file=sys.stderr)
            return 1
        print(f"{len(found)} passed, 0 failed")
        return 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
