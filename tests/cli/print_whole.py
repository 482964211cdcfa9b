#!/usr/bin/env python3
"""Prints data files with vantel-cli print and reads the PDFs back with
pdftotext: every name, setting range, default and value that "show" gives
must be found whole, and the record must count the rows "show" lists.

Usage: print_whole.py VANTEL_CLI WORK_FOLDER SET.prm... 

Besides the sets given, it writes one set per shipped configuration file
(*.cfg beside the program) with every code at its largest raw value, so the
widest values of each model are printed too. Run from the program folder.
"""
import csv
import glob
import io
import os
import re
import subprocess
import sys

cli, work = sys.argv[1], sys.argv[2]
sets = list(sys.argv[3:])
failures = []


def comma_items(row):
    return next(csv.reader(io.StringIO(row), skipinitialspace=False))


def largest_set(cfg):
    """A data file of cfg's model with every code at its largest raw value."""
    section, lines, manage = None, [], {}
    with open(cfg, encoding="utf-8", errors="replace") as f:
        for raw in f:
            line = raw.strip()
            if line.startswith("["):
                section = line.strip("[]")
                continue
            if "=" not in line:
                continue
            key, value = line.split("=", 1)
            if section == "Management":
                manage[key] = value
            elif section == "ParamDefine":
                items = comma_items(value)
                if len(items) > 7 and items[6].lstrip("-").isdigit():
                    lines.append(f"{items[0]},{int(items[6]) % 65536}")
    name = os.path.join(work, os.path.basename(cfg)[:-4] + "-largest.prm")
    with open(name, "w", newline="") as f:
        f.write("[Management]\r\nTitle=Largest values\r\n")
        f.write(f"CfgFile={os.path.basename(cfg)}\r\n")
        for key in ("InvType", "Capacity", "RomVer"):
            if key in manage:
                f.write(f"{key}={manage[key]}\r\n")
        f.write("[Parameter]\r\n")
        for i, line in enumerate(lines):
            f.write(f"Param{i}={line}\r\n")
    return name


def run(args):
    return subprocess.run([cli] + args, capture_output=True, text=True)


for cfg in sorted(glob.glob("*.cfg")):
    sets.append(largest_set(cfg))

layouts = [[], ["--landscape"], ["--paper", "letter"], ["--paper", "letter", "--landscape"]]
for s in sets:
    show = run(["show", s, "--csv"])
    if show.returncode != 0:
        failures.append(f"{s}: show failed: {show.stderr.strip()}")
        continue
    rows = list(csv.reader(io.StringIO(show.stdout)))[1:]
    if not rows:
        failures.append(f"{s}: show lists no rows")
        continue
    for layout in layouts:
        what = f"{os.path.basename(s)} {' '.join(layout) or 'a4'}"
        pdf = os.path.join(work, "whole.pdf")
        for columns in ("auto", "1", "2", "3"):
            p = run(["print", s, "--pdf", pdf, "--columns", columns, "--csv"] + layout)
            if p.returncode != 0:
                failures.append(f"{what} --columns {columns}: {p.stderr.strip()}")
                continue
            record = list(csv.reader(io.StringIO(p.stdout)))[1]
            if int(record[2]) != len(rows):
                failures.append(f"{what} --columns {columns}: rows {record[2]}, show lists {len(rows)}")
            if columns != "auto":
                continue
            text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout
            # pdftotext widens blanks, and drops narrow ones ("0 - 4" reads
            # "0-4"): texts are compared without them, line by line, so a
            # text wrapped onto two lines or cut short is still not found.
            flat = re.sub(r"[ \t]+", "", text)
            for row in rows:
                for cell in row[2:6]:
                    cell = re.sub(r"\s+", "", cell)
                    if cell and cell not in flat:
                        failures.append(f"{what}: {row[1]}: \"{cell}\" not found whole")

for f in failures[:40]:
    print(f, file=sys.stderr)
if failures:
    print(f"{len(failures)} failures", file=sys.stderr)
sys.exit(1 if failures else 0)
