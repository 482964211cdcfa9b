#!/usr/bin/env bash
# The bash completions against the programs' own --help: every command and
# option a program names is offered, and nothing else; plus the fixed option
# values and the file completion of parameter data files.
# usage: completion_cases.sh COMPLETION_DIR BIN_DIR [--no-gui]
set -u
compdir=$1
bindir=$2
# The vantel-cli commands that a build without Qt leaves out; the completion
# (written for the full program) offers them all the same.
gui_only=""
[ "${3:-}" = --no-gui ] && gui_only="print report"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

source "$compdir/vantel"
source "$compdir/vantel-cli"
source "$compdir/vantel-sim"

# complete WORD... : what completing the last word offers, sorted, one a line.
complete_line() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    local fn
    fn=$(complete -p "$1" | sed -E 's/.*-F ([^ ]+).*/\1/')
    "$fn" 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort -u
}
options_of_help() { grep -oE -- '(^|[ ,[|])--?[a-z][a-z-]*' | grep -oE -- '--?[a-z][a-z-]*' | sort -u; }
expect() {  # expect WHAT EXPECTED ACTUAL
    [ "$2" == "$3" ] || fail "$1: expected [$(echo $2)], offered [$(echo $3)]"
}

# vantel-cli: commands, then each command's options
commands=$("$bindir/vantel-cli" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NF && !/:$/ {print $1}' | sort)
[ -n "$commands" ] || fail "vantel-cli --help lists no command"
expect "vantel-cli commands" "$(printf '%s\n' $commands $gui_only | sort)" "$(complete_line vantel-cli '')"
expect "vantel-cli options" "$("$bindir/vantel-cli" --help | options_of_help)" "$(complete_line vantel-cli -)"
for c in $commands; do
    expect "vantel-cli $c options" "$("$bindir/vantel-cli" "$c" --help | options_of_help)" \
        "$(complete_line vantel-cli "$c" -)"
done

# option values, as the programs accept them (a table: words -> offers)
while IFS='|' read -r words offers; do
    read -ra w <<<"$words"
    expect "$words" "$(tr ' ' '\n' <<<"$offers" | sort)" "$(complete_line "${w[@]}" '')"
done <<'CASES'
vantel-cli get --demo --parity|even none odd
vantel-cli set --protocol-at-exit|keep keypad rtu
vantel-cli show --range|all changed index
vantel-cli get --stop|1 2
vantel-cli sniff --parity|even none odd
vantel-cli help|alarm backup compare detect get incidents journal list model monitor print read record report set show sniff trace write
vantel-cli list --parity|even none odd
vantel-cli detect --baud|115200 1200 19200 2400 38400 4800 57600 9600
vantel-cli write --mode|all list select
vantel-cli write --on-refusal|abort ignore
vantel-cli print --range|all changed group word
vantel-cli print --columns|1 2 3 auto
vantel-cli trace --period|10000 1000 100 200 20 500 50
vantel-cli record --period|10000 1000 100 200 20 500 50
vantel-sim --line|7E1 7N2 7O1 8E1 8N1 8N2 8O1
vantel-sim --fault|bcc extra forget missing nak= other silence
CASES
expect "station numbers" "$(seq 1 31 | sort)" "$(complete_line vantel-cli set --station '')"
for v in none odd even; do
    "$bindir/vantel-cli" get --demo --parity "$v" --station 1 M09 >/dev/null ||
        fail "vantel-cli does not take --parity $v that completion offers"
done

# vantel-sim and vantel: options from their help
expect "vantel-sim options" "$("$bindir/vantel-sim" --help | options_of_help)" "$(complete_line vantel-sim -)"
if [ -x "$bindir/vantel" ]; then
    expect "vantel options" "$("$bindir/vantel" --help | options_of_help)" "$(complete_line vantel -)"
    switches=$("$bindir/vantel" --help | grep -oE '/[A-Z][+-]?' | sort -u)
    expect "vantel switches" "$switches" "$(complete_line vantel / | grep -E '^/[A-Z]')"
fi

# parameter data files: only *.prm and folders, names with spaces kept whole
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/sets" "$tmp/sets/old"
touch "$tmp/sets/Line 3.prm" "$tmp/sets/pump.prm" "$tmp/sets/notes.txt"
expect "show files" "$(printf '%s\n' "$tmp/sets/Line 3.prm" "$tmp/sets/old" "$tmp/sets/pump.prm")" \
    "$(complete_line vantel-cli show "$tmp/sets/")"
expect "vantel files" "$(printf '%s\n' "$tmp/sets/Line 3.prm" "$tmp/sets/old" "$tmp/sets/pump.prm")" \
    "$(complete_line vantel "$tmp/sets/")"
expect "get takes no files" "" "$(complete_line vantel-cli get --demo "$tmp/sets/")"

if [ $failed -ne 0 ]; then echo "0 passed, 1 failed"; exit 1; fi
echo "1 passed, 0 failed"
