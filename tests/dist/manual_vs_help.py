#!/usr/bin/env python3
"""Compares each manual page with the --help output of its program.

usage: manual_vs_help.py MANDIR BINDIR [--no-gui]

Options: the tags of the manual's OPTIONS section against the options the
program's help names. For vantel-cli also per command (a subsection
"Options of get and set" applies to get and set, "of every command" to all
of them, "without a command" to vantel-cli alone), the commands themselves,
and the exit statuses of the help's footer against EXIT STATUS. For
vantel-sim also the fault kinds. Any difference fails, naming what is missing
on which side.
"""
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w/-])(--?[A-Za-z][\w-]*|/[A-Z][+-]?)")


def plain(line):
    """Text of a troff line: macro arguments joined as the macros print
    them, font escapes dropped."""
    if line.startswith("."):
        parts = line.split(None, 1)
        macro, rest = parts[0], parts[1] if len(parts) > 1 else ""
        args = re.findall(r'"([^"]*)"|(\S+)', rest)
        words = [a or b for a, b in args]
        if macro in (".B", ".I", ".SS", ".SH", ".IR", ".BR", ".BI", ".RB", ".RI", ".IB"):
            sep = " " if macro in (".B", ".I", ".SS", ".SH") else ""
            line = sep.join(words)
        else:
            return ""
    line = re.sub(r"\\f[BIRP]", "", line)
    line = line.replace("\\-", "-").replace("\\e", "\\").replace("\\&", "")
    return line


def parse_manual(path):
    """(section, subsection, depth, tag) for every .TP tag, and the text of
    each section."""
    tags, text = [], {}
    section = sub = ""
    depth = 0
    lines = open(path, encoding="utf-8").read().splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith(".SH"):
            section, sub, depth = plain(line), "", 0
        elif line.startswith(".SS"):
            sub = plain(line)
        elif line.startswith(".RS"):
            depth += 1
        elif line.startswith(".RE"):
            depth -= 1
        elif line.startswith(".TP") and i + 1 < len(lines):
            i += 1
            tags.append((section, sub, depth, plain(lines[i])))
        elif not line.startswith('.\\"'):
            text[section] = text.get(section, "") + " " + plain(line)
        i += 1
    return tags, text


def options_in(text):
    return set(OPTION.findall(text))


def help_of(program, *args):
    r = subprocess.run([program, *args, "--help"], capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit(f"{program} {' '.join(args)} --help: status {r.returncode}: {r.stderr}")
    return r.stdout


failures = []


def compare(what, manual, helped):
    for o in sorted(helped - manual):
        failures.append(f"{what}: {o} is in --help but not in the manual")
    for o in sorted(manual - helped):
        failures.append(f"{what}: {o} is in the manual but not in --help")


def exit_statuses(help_text):
    m = re.search(r"Exit status:(.*)", help_text, re.S)
    if not m:
        return {}
    body = " ".join(m.group(1).split())
    return {n: w for n, w in re.findall(r"\b(\d) (\w[\w-]*)", body)}


def compare_exit(what, tags, text_of, help_text):
    documented = {t for s, _, d, t in tags if s == "EXIT STATUS" and d == 0}
    helped = exit_statuses(help_text)
    if not helped:
        failures.append(f"{what}: --help names no exit status")
    compare(f"{what} exit statuses", documented, set(helped))
    for n, word in helped.items():
        # The first word of the help's explanation opens the manual's one.
        if not re.search(r"\.TP\s*\n\.B %s\s*\n%s" % (n, re.escape(word)), text_of.replace("\\-", "-"), re.I):
            failures.append(f"{what}: exit status {n} is \"{word} ...\" in --help, not in the manual")


def main():
    mandir, bindir = sys.argv[1], sys.argv[2]

    # vantel: the desktop program (not built without Qt)
    if "--no-gui" not in sys.argv:
        tags, _ = parse_manual(f"{mandir}/vantel.1")
        help_text = help_of(f"{bindir}/vantel")
        compare("vantel", options_in(" ".join(t for s, _, _, t in tags if s == "OPTIONS")), options_in(help_text))
        compare_exit("vantel", tags, open(f"{mandir}/vantel.1").read(), help_text)

    # vantel-sim
    tags, _ = parse_manual(f"{mandir}/vantel-sim.1")
    help_text = help_of(f"{bindir}/vantel-sim")
    top = [t for s, _, d, t in tags if s == "OPTIONS" and d == 0]
    compare("vantel-sim", options_in(" ".join(top)), options_in(help_text))
    kinds_help = set(re.findall(r"([a-z]+)(?:\[?=[A-Z]+\]?)?", re.search(r"Fault kinds:(.*?)\.", help_text, re.S).group(1)))
    kinds_manual = {re.match(r"[a-z]+", t).group(0) for s, _, d, t in tags if s == "OPTIONS" and d == 1}
    compare("vantel-sim fault kinds", kinds_manual, kinds_help)

    # vantel-cli: commands, options per command, exit statuses
    path = f"{mandir}/vantel-cli.1"
    tags, _ = parse_manual(path)
    top_help = help_of(f"{bindir}/vantel-cli")
    m = re.search(r"^Subcommands:\n((?:  .*\n)+)", top_help, re.M)
    commands = [l.split()[0] for l in m.group(1).splitlines()] if m else []
    if not commands:
        failures.append("vantel-cli --help lists no command")
    subs = {sub for s, sub, _, _ in tags if s == "OPTIONS"}
    documented_commands = {sub.split()[0] for s, sub, _, _ in tags if s == "COMMANDS"}
    # A command without options of its own has no .TP in COMMANDS: take the
    # subsection titles from the file itself.
    documented_commands |= {plain(l).split()[0] for l in open(path).read().split("\n.SH COMMANDS", 1)[1]
                            .split("\n.SH ", 1)[0].splitlines() if l.startswith(".SS")}
    # The commands a build without Qt leaves out, which the manual (written
    # for the full program) documents all the same.
    gui_only = {"print", "report"} if "--no-gui" in sys.argv else set()
    compare("vantel-cli commands", documented_commands - gui_only, set(commands))

    def applies(sub, command):
        if command == "":
            return "without a command" in sub
        words = sub.split()
        return "every command" in sub or command in words

    for command in [""] + commands:
        manual = options_in(" ".join(t for s, sub, _, t in tags if s == "OPTIONS" and applies(sub, command)))
        text = help_of(f"{bindir}/vantel-cli", *([command] if command else []))
        compare(f"vantel-cli {command}".strip(), manual, options_in(text))
    for sub in subs:
        if not any(applies(sub, c) for c in [""] + commands + sorted(gui_only)):
            failures.append(f"vantel-cli: manual subsection \"{sub}\" names no command")
    compare_exit("vantel-cli", tags, open(path).read(), top_help)

    for f in failures:
        print(f)
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
