#!/usr/bin/env python3
"""Prints data files with vantel-cli print and reads the PDFs back with
pdftotext: no word of a name, end of a range, code, default or value that
"show" gives may be broken across lines, at 1, 2, 3 column blocks and auto,
with the stored items and with name, range, default and status, on A4 and
Letter,
portrait and landscape; the record must count the rows "show" lists. The
first two sets are also printed as a comparison of each against the other:
the rows "compare" lists, whole, counted by the record.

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

# The pieces a printed cell may never be broken inside: each word of a name
# (a line may end only at a blank, or after a hyphen, slash or comma), each
# end of a range, and a code, default or value whole unless it is made of
# words (an entry of a value-text list), which then keep each word whole.
def words(text):
    return [w for w in re.split(r"(?<=[-/,])|\s+", text) if w]


def range_ends(text):
    return [e for e in re.split(r"\s+[-~]\s+|,\s+", text.strip()) if e]


def value_pieces(text):
    text = text.strip()
    if re.match(r"^[-+]?\d", text):
        return [text]
    return words(text)


def unbroken(pdf):
    """Counts of every text of the PDF's lines, blanks removed (pdftotext
    widens blanks and drops narrow ones): a piece is found only where it
    stands whole on one line."""
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout
    return [re.sub(r"\s+", "", line) for line in text.splitlines()]


def check_pieces(what, pdf, pieces):
    """Every piece as often on the page lines as the cells hold it: a word
    broken across two lines, or cut, is missing once."""
    lines = unbroken(pdf)
    want = {}
    for p in pieces:
        p = re.sub(r"\s+", "", p)
        if p:
            want[p] = want.get(p, 0) + 1
    for p, n in want.items():
        found = sum(line.count(p) for line in lines)
        if found < n:
            failures.append(f"{what}: \"{p}\" whole {found} times, printed {n} times")


def param_pieces(rows, items):
    pieces = []
    for row in rows:
        code, name, rng, default, data = row[1], row[2], row[3], row[4], row[5]
        pieces.append(code)
        pieces += value_pieces(data)
        if "name" in items:
            pieces += words(name)
        if "range" in items:
            pieces += range_ends(rng)
        if "default" in items:
            pieces += value_pieces(default)
    return pieces


TOO_LARGE = "vantel-cli print: Font too large: Choose a smaller font size or fewer column blocks."
refused, printed_three = [], 0
layouts = [[], ["--landscape"], ["--paper", "letter"], ["--paper", "letter", "--landscape"]]
item_sets = [None, "name,range,default,status"]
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
        for items in item_sets:
            for columns in ("auto", "1", "2", "3"):
                args = ["print", s, "--pdf", pdf, "--columns", columns, "--csv"] + layout
                if items:
                    args += ["--items", items]
                label = f"{what} --columns {columns}" + (f" --items {items}" if items else "")
                if os.path.exists(pdf):
                    os.remove(pdf)
                p = run(args)
                if p.returncode != 0:
                    # Blocks too narrow for the widest words and values even
                    # at three quarters of the size are refused, never cut;
                    # one block and auto always print.
                    if columns in ("2", "3") and p.stderr.strip() == TOO_LARGE and not os.path.exists(pdf):
                        refused.append(label)
                    else:
                        failures.append(f"{label}: {p.stderr.strip()}")
                    continue
                if columns == "3":
                    printed_three += 1
                record = list(csv.reader(io.StringIO(p.stdout)))[1]
                if int(record[2]) != len(rows):
                    failures.append(f"{label}: rows {record[2]}, show lists {len(rows)}")
                check_pieces(label, pdf, param_pieces(rows, items or "name,range,default,status"))

if printed_three == 0:
    failures.append("no set printed in three blocks on any paper")
for r in refused:
    print(f"refused (Font too large): {r}", file=sys.stderr)

# A comparison prints what vantel-cli compare lists, one row each, with the
# codes one side lacks: the value of the side that has it and "(missing)"
# on the other, both whole.
pairs = [(x, y) for x in sets[:2] for y in sets[:2] if x != y]
for a, b in pairs:
    listed = run(["compare", a, b, "--csv"])
    if listed.returncode not in (0, 4):
        failures.append(f"compare {a} {b}: {listed.stderr.strip()}")
        continue
    rows = list(csv.reader(io.StringIO(listed.stdout)))[1:]
    for layout in ([], ["--paper", "letter"]):
        label = f"print {os.path.basename(a)} --compare {os.path.basename(b)} {' '.join(layout) or 'a4'}"
        pdf = os.path.join(work, "compare.pdf")
        p = run(["print", a, "--compare", b, "--pdf", pdf, "--csv"] + layout)
        if p.returncode != 0:
            failures.append(f"{label}: {p.stderr.strip()}")
            continue
        record = list(csv.reader(io.StringIO(p.stdout)))[1]
        if int(record[2]) != len(rows):
            failures.append(f"{label}: rows {record[2]}, compare lists {len(rows)}")
        pieces = []
        for code, name, src, dst in rows:
            pieces += [code] + words(name) + value_pieces(src) + value_pieces(dst)
        check_pieces(label, pdf, pieces)
        if not any("(missing)" in r[2:] for r in rows):
            failures.append(f"{label}: the sets differ in no code (the check needs sets that do)")
        if "Not compared" in "".join(unbroken(pdf)).replace(" ", ""):
            failures.append(f"{label}: a code one side lacks prints as not compared")

for f in failures[:40]:
    print(f, file=sys.stderr)
if failures:
    print(f"{len(failures)} failures", file=sys.stderr)
sys.exit(1 if failures else 0)
