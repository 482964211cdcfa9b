#!/usr/bin/env python3
"""One command's --json records against the documented record schema.

usage: record_schema.py COMMAND VANTEL_CLI VANTEL_SIM RECORDS_MD SOURCE_DIR
(COMMAND sniff_decode is "sniff --decode")

Runs COMMAND of vantel-cli with --json in a scratch folder, against a
simulator where it talks to stations, and checks that its output parses, is
an array of at least one record, and that every record has exactly the
fields docs/records.md lists for the command, in that order, each null or of
the field's documented type. The documentation is read, not copied: a field
added to a command without its line in the page fails here.
"""
import json
import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import time
import tty

ROW = re.compile(r"^\|\s*(.+?)\s*\|\s*(.+?)\s*\|(?:\s*(.*?)\s*\|)?\s*$")


def documented(path):
    """({field: type}, {command: [fields]}) from the page's two tables."""
    fields, commands, section = {}, {}, None
    for line in open(path, encoding="utf-8"):
        if line.startswith("## "):
            section = line[3:].strip()
            continue
        m = ROW.match(line.rstrip("\n"))
        if not m or set(m.group(1)) <= set("-"):
            continue
        first, second = m.group(1).strip("`"), m.group(2)
        if section == "Fields" and first != "field":
            fields[first] = second
        elif section == "Commands" and first != "command":
            commands[first] = [f.strip().strip("`") for f in second.split(",")]
    return fields, commands


TYPES = {
    "integer": lambda v: isinstance(v, int) and not isinstance(v, bool),
    "number": lambda v: isinstance(v, (int, float)) and not isinstance(v, bool),
    "text": lambda v: isinstance(v, str) and v != "",
}


class Sim:
    """vantel-sim on a pseudo-terminal; its path is its first line."""

    def __init__(self, sim, args, folder):
        self.out = open(os.path.join(folder, "sim.out"), "w+")
        self.proc = subprocess.Popen([sim] + args, stdout=self.out, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            self.out.seek(0)
            first = self.out.readline()
            if first.endswith("\n"):
                self.path = first.strip()
                return
            time.sleep(0.05)
        raise SystemExit("the simulator printed no path")

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


def run(cli, args, statuses=(0,), **kw):
    r = subprocess.run([cli] + args, capture_output=True, text=True, timeout=120, **kw)
    if r.returncode not in statuses:
        raise SystemExit("%s: status %d\n%s%s" % (" ".join(args), r.returncode, r.stdout, r.stderr))
    return r.stdout


def until_interrupted(cli, args, ready, timeout=60):
    """Runs a command that ends on Ctrl+C: interrupted once ready(stdout so far)."""
    proc = subprocess.Popen([cli] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    seen = ""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and not ready(seen) and proc.poll() is None:
        if select.select([proc.stdout], [], [], 0.2)[0]:
            seen += os.read(proc.stdout.fileno(), 4096).decode()
    proc.send_signal(signal.SIGINT)
    out, err = (t.decode() for t in proc.communicate(timeout=30))
    if not ready(seen):
        raise SystemExit("%s: not ready in time\n%s%s" % (" ".join(args), seen + out, err))
    return seen + out


def sniffed(cli, source, options):
    """sniff --json on a pseudo-terminal fed with the recorded line."""
    master, slave = os.openpty()
    tty.setraw(slave)
    data = bytearray()
    for line in open(os.path.join(source, "tests/e2e/data/sniff_line.hex")):
        if not line.startswith("#"):
            data += bytes(int(h, 16) for h in line.split())
    proc = subprocess.Popen([cli, "sniff", "--port", os.ttyname(slave), "--json"] + options,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    time.sleep(1)  # the port opened: bytes written before would be flushed
    os.write(master, bytes(data))
    time.sleep(2)
    proc.send_signal(signal.SIGINT)
    out, _ = proc.communicate(timeout=30)
    os.close(master)
    os.close(slave)
    return out


def output_of(command, cli, simulator, source, folder):
    data = os.path.join(source, "data", "Data")
    sample, other = os.path.join(data, "Sample.prm"), os.path.join(data, "Conveyor2.prm")
    if command == "model":
        return run(cli, ["model", "0x2113", "3000", "50000", "--json"])
    if command == "show":
        return run(cli, ["show", sample, "--json"])
    if command == "compare":
        return run(cli, ["compare", sample, other, "--json"], statuses=(4,))
    if command == "print":
        return run(cli, ["print", sample, "--pdf", "out.pdf", "--json"])
    if command == "sniff":
        return sniffed(cli, source, [])
    if command == "sniff --decode":
        return sniffed(cli, source, ["--decode"])
    sim = Sim(simulator, ["--stations", "1,2", "--alarm", "1:5@2"], folder)
    link = ["--port", sim.path]
    try:
        if command in ("get", "set"):
            return run(cli, [command] + link + ["--station", "1", "F03" if command == "get" else "F07=25", "--json"])
        if command == "journal":
            run(cli, ["set"] + link + ["--station", "1", "F07=25"])
            return run(cli, ["journal", "--json"])
        if command == "detect":
            return run(cli, ["detect"] + link + ["--stations", "1-3", "--json"])
        if command == "list":
            return run(cli, ["list"] + link + ["--stations", "1,2", "--json"])
        if command == "backup":
            return run(cli, ["backup"] + link + ["--stations", "1,2", "backups", "--json"])
        if command == "read":
            return run(cli, ["read"] + link + ["--station", "1", "-o", "read.prm", "--json"])
        if command == "write":
            return run(cli, ["write"] + link + ["--station", "1,2", sample, "--mode", "select",
                                                "--exclude", "motor", "--verify", "--backup", "before", "--json"])
        if command == "alarm":
            time.sleep(3)  # the alarm of station 1 is there
            return run(cli, ["alarm"] + link + ["--station", "1", "--json"])
        if command == "monitor":
            return run(cli, ["monitor"] + link + ["--station", "2", "--count", "2", "--json"])
        if command == "trace":
            return run(cli, ["trace"] + link + ["--station", "2", "--channels", "0,4", "--period", "100",
                                                "--duration", "1", "-o", "trend.csv", "--json"])
        if command == "report":
            return run(cli, ["report"] + link + ["--stations", "1,2", "-o", "report.pdf", "--json"])
        if command == "incidents":
            until_interrupted(cli, ["record"] + link + ["--station", "1", "--period", "100", "--pre", "1",
                                                        "--post", "1", "-o", "trips"], lambda s: "\n" in s)
            return run(cli, ["incidents", "trips", "--json"])
    finally:
        sim.stop()
    raise SystemExit("no case for the command " + command)


def main():
    command, cli, simulator, records_md, source = sys.argv[1:6]
    command = command.replace("_decode", " --decode")
    fields, commands = documented(records_md)
    if command not in commands:
        raise SystemExit("%s: not in %s" % (command, records_md))
    for f in commands[command]:
        if fields.get(f) not in TYPES:
            raise SystemExit("%s: field %s has no documented type" % (command, f))
    with tempfile.TemporaryDirectory() as folder:
        os.chdir(folder)
        os.environ["XDG_DATA_HOME"] = os.path.join(folder, "home")
        text = output_of(command, cli, simulator, source, folder)
    try:
        records = json.loads(text)
    except ValueError as e:
        raise SystemExit("%s: not JSON (%s):\n%s" % (command, e, text))
    if not isinstance(records, list) or not records:
        raise SystemExit("%s: not an array of records:\n%s" % (command, text))
    problems = []
    for i, r in enumerate(records):
        if list(r) != commands[command]:
            problems.append("record %d: fields %s, documented %s" % (i, list(r), commands[command]))
            continue
        for k, v in r.items():
            if v is not None and not TYPES[fields[k]](v):
                problems.append("record %d: %s = %r is not %s" % (i, k, v, fields[k]))
    if problems:
        raise SystemExit("%s:\n  %s" % (command, "\n  ".join(problems)))
    print("%s: %d records, fields as documented" % (command, len(records)))


if __name__ == "__main__":
    main()
