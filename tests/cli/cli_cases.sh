#!/usr/bin/env bash
# Shell-level cases of vantel-cli on the shipped model and data files ("get"
# only in demo mode; the line is tested against the simulator elsewhere). Usage: cli_cases.sh CASE PATH/TO/vantel-cli DATA_FOLDER
#
# Each case runs a private copy of the program folder (the executable and the
# shipped files), so that cases may add files beside the program and can see
# whether anything was written there.
set -u
name=$1
src_cli=$2
data=$3

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prog=$tmp/bin
mkdir -p "$prog"
cp "$src_cli" "$prog/"
cp -r "$data"/. "$prog/"
cli=$prog/vantel-cli
cd "$prog" || exit 1

fail() {
    echo "FAIL [$name]: $*" >&2
    echo "--- stdout:" >&2; head -n 20 "$tmp/out" >&2
    echo "--- stderr:" >&2; cat "$tmp/err" >&2
    exit 1
}
run() {
    "$cli" "$@" >"$tmp/out" 2>"$tmp/err"
    status=$?
}
expect_ok() {
    [ "$status" -eq 0 ] || fail "status $status, expected 0"
    [ -s "$tmp/err" ] && fail "unexpected text on stderr"
    return 0
}
# A usage error: status 1, a usage line, nothing on stdout.
expect_usage() {
    [ "$status" -eq 1 ] || fail "status $status, expected 1 ($*)"
    [ -s "$tmp/out" ] && fail "stdout not empty ($*)"
    grep -q '^usage: vantel-cli ' "$tmp/err" || fail "no usage line ($*)"
}
# A failure: non-zero status, nothing on stdout, one line on stderr that
# contains the given text.
expect_error() {
    [ "$status" -ne 0 ] || fail "status 0, expected a failure"
    [ -s "$tmp/out" ] && fail "stdout not empty"
    [ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "expected exactly one line on stderr"
    grep -qF -- "$1" "$tmp/err" || fail "stderr lacks \"$1\""
}
expect_line() {
    grep -qxF -- "$1" "$tmp/out" || fail "missing line: $1"
}
# The JSON on stdout, read back: it must parse (status 2 if not), and a
# Python expression over it ("d") must hold.
expect_json() {
    python3 -c '
import json, sys
try:
    d = json.load(open(sys.argv[1]))
except ValueError:
    sys.exit(2)
sys.exit(0 if eval(sys.argv[2]) else 1)' "$tmp/out" "$1"
    case $? in
    0) ;;
    2) fail "stdout is not valid JSON" ;;
    *) fail "JSON check failed: $1" ;;
    esac
}

# Codes of a data file's Param lines; codes of a configuration's rows in order.
prm_codes() { sed -n 's/^Param[0-9]*=\([^,]*\),.*/\1/p' "$1" | tr -d '\r'; }
cfg_codes() { sed -n '/^\[ParamDefine\]/,/^\[/s/^[0-9]*=\([^,]*\),.*/\1/p' "$1" | tr -d '\r'; }
# Data rows of the tab output: the code column.
shown_codes() { tail -n +2 "$tmp/out" | cut -f2; }

header=$'Edit\tCode\tName\tSetting range\tDefault\tData'
# The configuration a data file names; line k of a configuration's [Word].
cfg_of() { sed -n 's/^CfgFile=//p' "$1" | tr -d '\r'; }
word_line() { sed -n "/^\[Word\]/,/^\[/s/^$2=//p" "$1" | tr -d '\r'; }

# A small model of our own beside the program (family EC, so no shipped file
# is involved): a series file with one text list, a configuration and a data
# set, whose grid is known to the character.
fixture() {
    printf '[Management]\r\nInvType=$B113\r\n[ShowChgData]\r\nShowChg11="No protection","Protected"\r\n' >EC21S4.ser
    {
        printf '[Management]\r\nTitle=Fixture\r\nInvType=$B113\r\n[ParamDefine]\r\n'
        printf '0=F00,F00,"Data protection",0,-,0,1,0,1,0,11,1,,1,500,1\r\n'
        printf '1=F03,F03,"Maximum frequency 1",1,Hz,250,5000,600,1,0,1,1,,0,500,1\r\n'
        printf '2=F05,F05,"Rated voltage",0,V,80,500,400,1,0,0,1,0;,0,500,1\r\n'
        printf '3=F11,F11,"Overload level, motor 1",0,A,1,65535,"Motor rated current",1,0,2,1,0;,1,500,0\r\n'
        printf '4=C24,C24,"Pattern stage 3",0,s,0,48728,0,1,3,8,1,,1,500,1\r\n'
        printf '5=E40,E40,"PID coefficient A",0,-,35815,3047,2148,1,4,9,1,,1,500,1\r\n'
        printf '6=H98,H98,"Protection mode",0,-,0,255,83,1,2,5,1,,1,500,1\r\n'
        printf '7=u01,#01,"Factory gain",0,-,0,1000,5,1,0,0,1,,1,500,1\r\n'
        printf '8=E01,E01,"Not in the set",0,-,0,9,0,1,0,0,1,,1,500,1\r\n'
        printf '[Word]\r\n0=F03,C\r\n1=\r\n2=F05\r\n3=\r\n4=\r\n5=\r\n6=\r\n7=\r\n8=\r\n'
        printf '[AllParam]\r\n0=F\r\n1=E\r\n2=C\r\n3=P\r\n4=H\r\n5=A\r\n6=o\r\n7=u\r\n8=n\r\n'
    } >EDFIX.cfg
    printf '[Management]\r\nTitle=Fixture set\r\nCfgFile=EDFIX.cfg\r\nInvType=$B113\r\nCapacity=370\r\n[Parameter]\r\n' >fix.prm
    local i=0 line
    for line in F00,1 F03,700 F05,0 F11,1650 C24,33942 E40,1274 H98,91 u01,7 X99,5; do
        printf 'Param%d=%s\r\n' $i "$line" >>fix.prm
        i=$((i + 1))
    done
    fix_rows=(
        $'*\tF00\tData protection\tNo protection - Protected\tNo protection\tProtected'
        $'*\tF03\tMaximum frequency 1\t25.0 - 500.0Hz\t60.0Hz\t70.0Hz'
        $'*\tF05\tRated voltage\t0,80 - 500V\t400V\t0V'
        $'\tF11\tOverload level, motor 1\t0,0.01 - 655.35A\tMotor rated current\t16.50A'
        $'*\tC24\tPattern stage 3\tF1:0.00 - R4:6000s\tF1:0.00s\tR1:15.0s'
        $'*\tE40\tPID coefficient A\t-999 - 999\t100\t25.0'
        $'*\tH98\tProtection mode\t0 - FF\t53\t5B'
    )
}

case $name in
model_variant_by_rom)
    run model '$2113' 3000 50000
    expect_ok
    printf 'type=8467\ncapacity=3000\nrom=50000\nmodel_name=VX21S4a_50000\nser=VX21S4a.ser\ncfg=VX21S4a.cfg\nmodel=VX21S-30-4\n' |
        diff - "$tmp/out" || fail "model output"
    ;;
model_base_and_decimal_type)
    run model 0x2113 370 2300
    expect_ok
    printf 'type=8467\ncapacity=370\nrom=2300\nmodel_name=VX21S4_02300\nser=VX21S4.ser\ncfg=VX21S4.cfg\nmodel=VX21S-3.7-4\n' |
        diff - "$tmp/out" || fail "hexadecimal type"
    run model 16674 75 1200   # 0x4122
    expect_ok
    expect_line "model_name=MN21SEU2_01200"
    expect_line "ser=MN21SEU2.ser"
    expect_line "cfg=MN21SEU2.cfg"
    # ROM 0: no suffix, and the plain name is found without fallback
    run model '$4122' 75 0
    expect_ok
    expect_line "model_name=MN21SEU2"
    expect_line "cfg=MN21SEU2.cfg"
    ;;
model_unknown_model)
    # No series definition file: the program knows nothing of the model.
    for args in '$9999 100 100' '9999 1 1'; do
        # shellcheck disable=SC2086
        run model $args
        [ "$status" -eq 1 ] || fail "model $args: status $status, expected 1"
        expect_error "unknown model"
    done
    # A known series whose configuration file is missing still has a name.
    mv VX21S4.cfg VX21S4.cfg.away
    run model 0x2113 370 2300 --json
    expect_ok
    expect_json 'd[0]["ser"] == "VX21S4.ser" and d[0]["cfg"] is None and d[0]["model"] == "VX21S-3.7-4"'
    ;;
model_wrong_arguments)
    for args in "" "2113" "2113 1" "2113 1 2 3" "x 1 2" '$ 1 2' '$10000 1 2' "70000 1 2" \
                "1 65536 2" "1 2 -3" "1 0x10 2"; do
        # shellcheck disable=SC2086
        run model $args
        expect_usage "model $args"
    done
    ;;
show_all_parameters)
    fixture
    run show fix.prm
    expect_ok
    printf '%s\n' "$header" "${fix_rows[@]}" | diff - "$tmp/out" || fail "grid of the fixture"
    # The shipped set: every code of the configuration that the file has a
    # value for, in the configuration's order, no manufacturer group.
    run show Data/Sample.prm
    expect_ok
    [ "$(head -n 1 "$tmp/out")" = "$header" ] || fail "header"
    grep -xF -f <(prm_codes Data/Sample.prm) <(cfg_codes "$(cfg_of Data/Sample.prm)") |
        grep -v '^[un]' >"$tmp/want"
    [ -s "$tmp/want" ] || fail "no codes expected?"
    shown_codes | diff "$tmp/want" - || fail "listed codes"
    ;;
show_system_mode)
    fixture
    run show fix.prm --system
    expect_ok
    printf '%s\n' "$header" "${fix_rows[@]}" $'*\tu01\tFactory gain\t0 - 1000\t5\t7' | diff - "$tmp/out" ||
        fail "grid of the fixture with --system"
    run show Data/Conveyor2.prm --system
    expect_ok
    grep -xF -f <(prm_codes Data/Conveyor2.prm) <(cfg_codes "$(cfg_of Data/Conveyor2.prm)") >"$tmp/want"
    shown_codes | diff "$tmp/want" - || fail "listed codes with --system"
    run show Data/Conveyor2.prm
    expect_ok
    shown_codes | grep -q '^[un]' && fail "manufacturer codes without --system"
    ;;
show_changed_from_default)
    fixture
    run show fix.prm --range changed
    expect_ok
    printf '%s\n' "$header" "${fix_rows[@]}" | sed $'s/^\t\\(F11\t\\)/ \t\\1/' | diff - "$tmp/out" ||
        fail "changed rows of the fixture"
    run show Data/Sample.prm --range changed
    expect_ok
    [ "$(head -n 1 "$tmp/out")" = "$header" ] || fail "header"
    # A row is listed with "*" (compared) or a blank (text default).
    tail -n +2 "$tmp/out" | cut -f1 | grep -vx -e '\*' -e ' ' && fail "edit column"
    shown_codes | grep -q '^[un]' && fail "manufacturer codes without --system"
    ;;
show_by_index)
    fixture
    # The fixture offers "Frequency" and "Time": entry 1 is "Time".
    run show fix.prm --range index --group 1
    expect_ok
    printf '%s\n' "$header" "${fix_rows[2]}" | diff - "$tmp/out" || fail "Time rows of the fixture"
    run show fix.prm --range index
    expect_ok
    printf '%s\n' "$header" "${fix_rows[1]}" "${fix_rows[4]}" | diff - "$tmp/out" ||
        fail "Frequency rows of the fixture"
    run show fix.prm --range index --group 2
    expect_usage "--group beyond the two categories"
    # Shipped set: entry 2 is "Time" when the first three lines are in use.
    cfg=$(cfg_of Data/Sample.prm)
    if [ -n "$(word_line "$cfg" 0)" ] && [ -n "$(word_line "$cfg" 1)" ] && [ -n "$(word_line "$cfg" 2)" ]; then
        run show Data/Sample.prm --range index --group 2
        expect_ok
        word_line "$cfg" 2 | tr ',' '\n' >"$tmp/entries"
        grep -xF -f <(prm_codes Data/Sample.prm) <(cfg_codes "$cfg") |
            grep -xF -f "$tmp/entries" >"$tmp/want"
        shown_codes | diff "$tmp/want" - || fail "codes of the Time category"
    fi
    ;;
show_csv)
    fixture
    run show fix.prm --csv
    expect_ok
    printf '%s\r\n' 'Edit,Code,Name,"Setting range",Default,Data' \
        '*,F00,"Data protection","No protection - Protected","No protection",Protected' \
        '*,F03,"Maximum frequency 1","25.0 - 500.0Hz",60.0Hz,70.0Hz' \
        '*,F05,"Rated voltage","0,80 - 500V",400V,0V' \
        ',F11,"Overload level, motor 1","0,0.01 - 655.35A","Motor rated current",16.50A' \
        '*,C24,"Pattern stage 3","F1:0.00 - R4:6000s",F1:0.00s,R1:15.0s' \
        '*,E40,"PID coefficient A","-999 - 999",100,25.0' \
        '*,H98,"Protection mode","0 - FF",53,5B' | diff - "$tmp/out" || fail "csv of the fixture"
    run show fix.prm --range changed --csv
    expect_ok
    grep -qxF '" ",F11,"Overload level, motor 1","0,0.01 - 655.35A","Motor rated current",16.50A'$'\r' \
        "$tmp/out" || fail "blank edit mark is quoted"
    run show Data/Sample.prm --csv
    expect_ok
    lines=$(wc -l <"$tmp/out")
    [ "$(grep -c $'\r$' "$tmp/out")" -eq "$lines" ] || fail "every line ends in CR LF"
    head -n 1 "$tmp/out" | grep -qxF 'Edit,Code,Name,"Setting range",Default,Data'$'\r' || fail "csv header"
    run show Data/Sample.prm
    [ "$(wc -l <"$tmp/out")" -eq "$lines" ] || fail "csv and tab forms list the same rows"
    ;;
show_wrong_options)
    run show
    expect_usage "no file"
    run show Data/Sample.prm --bogus
    expect_usage "--bogus"
    run show Data/Sample.prm Data/Conveyor2.prm
    expect_usage "two files"
    run show Data/Sample.prm --range
    expect_usage "--range without value"
    run show Data/Sample.prm --range some
    expect_usage "--range some"
    run show Data/Sample.prm --group x
    expect_usage "--group x"
    run show Data/Sample.prm --group -1
    expect_usage "--group -1"
    run show Data/Sample.prm --group 9
    expect_usage "--group beyond the 9 groups"
    run show Data/Sample.prm --range changed --group 0
    expect_usage "--group with changed"
    ;;
show_missing_file)
    run show "$tmp/none.prm"
    expect_error "none.prm"
    mkdir "$tmp/folder.prm"
    run show "$tmp/folder.prm"
    expect_error "folder.prm"
    ;;
show_cfg_name_not_bare)
    # Joined to the program folder, this name would reach a real file.
    sed 's|^CfgFile=.*|CfgFile=../bin/VX21S4a.cfg|' Data/Sample.prm >"$tmp/escape.prm"
    run show "$tmp/escape.prm"
    expect_error "not a bare file name"
    ;;
show_missing_configuration)
    sed 's|^CfgFile=.*|CfgFile=QQ21S4.cfg|' Data/Sample.prm >"$tmp/nocfg.prm"
    run show "$tmp/nocfg.prm"
    expect_error "Parameter configuration file does not exist"
    ;;
show_not_a_data_file)
    printf 'just some text\nno sections at all\n' >"$tmp/text.prm"
    run show "$tmp/text.prm"
    expect_error "not a parameter data file"
    # A set without any value (no [Parameter] section) is still a data file.
    printf '[Management]\r\nCfgFile=VX21S4.cfg\r\n' >"$tmp/empty.prm"
    run show "$tmp/empty.prm"
    expect_ok
    [ "$(cat "$tmp/out")" = "$header" ] || fail "an empty set shows the header only"
    ;;
show_short_definition_row)
    {
        printf '[Management]\r\nTitle=Short\r\nInvType=$2113\r\n[ParamDefine]\r\n'
        printf '0=F00,F00,Protection,0,-,0,1,0,1,0,0,1,,1,500,1\r\n'
        printf '1=F01,F01,Short,0,-,0,1,0,1,0,0,1,,1,500\r\n'
        printf '[AllParam]\r\n0=F\r\n'
    } >ZZ21S4.cfg
    printf '[Management]\r\nCfgFile=ZZ21S4.cfg\r\n[Parameter]\r\nParam0=F00,1\r\nParam1=F01,0\r\n' >"$tmp/short.prm"
    run show "$tmp/short.prm"
    expect_error "Parameter configuration file error"
    ;;
read_only_commands_keep_settings)
    run model '$2113' 3000 50000
    expect_ok
    run show Data/Sample.prm
    expect_ok
    [ -e Vantel.INI ] && fail "a settings file was written"
    printf '[SysMode]\r\nSysMode=1\r\nUnknownKey=kept\r\n' >Vantel.INI
    cp Vantel.INI "$tmp/ini.before"
    run show Data/Sample.prm --csv
    expect_ok
    run model 1 2 3   # an unknown model: status 1, and still nothing written
    [ "$status" -eq 1 ] || fail "model 1 2 3: status $status"
    cmp -s Vantel.INI "$tmp/ini.before" || fail "the settings file was rewritten"
    ;;
help_of_each_command)
    # Each command's own help, on stdout with status 0, with its options; the
    # "help COMMAND" form gives the same text.
    for c in "model:TYPE CAPACITY ROM --json" "show:FILE --range --group --system --csv --json" \
             "get:CODES --demo --port --station --baud --bits --parity --stop --timeout --retry --protocol-at-exit --json" \
             "set:ITEMS --station --protocol-at-exit --csv" \
             "monitor:--demo --port --station --interval --count --actual --json"; do
        cmd=${c%%:*}
        run "$cmd" --help
        expect_ok
        head -n 2 "$tmp/out" | grep -q "^Usage: vantel-cli $cmd " || fail "$cmd --help: no usage line"
        for word in ${c#*:}; do
            grep -qw -- "$word" "$tmp/out" || fail "$cmd --help lacks $word"
        done
        # The common exit statuses are the program's; these commands add none.
        grep -q "^Exit status" "$tmp/out" && fail "$cmd --help repeats the exit statuses"
        cp "$tmp/out" "$tmp/help"
        run help "$cmd"
        expect_ok
        cmp -s "$tmp/out" "$tmp/help" || fail "help $cmd differs from $cmd --help"
    done
    run --help
    expect_ok
    for cmd in model show get set monitor; do grep -q "^  $cmd  " "$tmp/out" || fail "--help lacks $cmd"; done
    [ "$(grep -c "^Exit status: 0 done, 1 usage or local error" "$tmp/out")" = 1 ] ||
        fail "--help: the exit statuses not exactly once"
    # compare's statuses mean more: its own help says them.
    run compare --help
    grep -q "^4 the sets differ" "$tmp/out" || fail "compare --help lacks its exit status 4"
    run
    [ "$status" -eq 1 ] || fail "no command: status $status"
    grep -q '^usage: vantel-cli COMMAND' "$tmp/err" || fail "no command: no usage"
    ;;
version)
    want=$(sed -n 's/^project(Vantel VERSION \([0-9.]*\).*/\1/p' "$data/../CMakeLists.txt")
    [ -n "$want" ] || fail "no project version in CMakeLists.txt"
    run --version
    expect_ok
    [ "$(cat "$tmp/out")" = "vantel-cli $want" ] || fail "version line"
    ;;
wrong_option_values)
    # Arguments | text on stderr. Every one: status 1, nothing on stdout, the
    # message and the command's usage.
    while IFS='|' read -r args says; do
        # shellcheck disable=SC2086
        run $args
        expect_usage "$args"
        grep -qF -- "$says" "$tmp/err" || fail "$args: stderr lacks \"$says\""
    done <<'CASES'
get --demo --station 0 M09|--station: bad value "0" (1..31)
get --demo --station 1 --baud 10 M09|--baud: bad value "10" (50..4000000)
get --demo --station 1 --bits 9 M09|--bits: bad value "9" (5..8)
get --demo --station 1 --stop 3 M09|--stop: bad value "3" (1..2)
get --demo --station 1 --timeout 0x10 M09|--timeout: bad value "0x10" (1..600000)
get --demo --station 1 --retry -1 M09|--retry
set --demo --station 1 --parity mark F03=1|bad parity "mark" (none, odd or even)
set --demo --station 1 --protocol-at-exit off F03=1|bad protocol "off" (keep, rtu or keypad)
get --demo --station 1 --retry|option --retry needs a value
get --demo --station 1 --csv --json M09|--csv excludes --json
show Data/Sample.prm --range every|bad range "every" (all, index or changed)
show Data/Sample.prm --group 1x|--group: bad value "1x"
model 0x10000 1 2|TYPE: bad value "0x10000"
CASES
    run frobnicate
    [ "$status" -eq 1 ] || fail "unknown command: status $status"
    grep -qF 'unknown command "frobnicate"' "$tmp/err" || fail "unknown command message"
    ;;
json_records)
    fixture
    run show fix.prm --json
    expect_ok
    expect_json 'len(d) == 7 and all(list(r) == ["edit", "code", "name", "range", "default", "data"] for r in d)'
    expect_json 'd[3] == {"edit": None, "code": "F11", "name": "Overload level, motor 1", "range": "0,0.01 - 655.35A", "default": "Motor rated current", "data": "16.50A"}'
    run show Data/Sample.prm --range changed --json
    expect_ok
    expect_json 'len(d) > 0 and all(r["edit"] in ("*", " ") for r in d)'
    printf '[Management]\r\nCfgFile=VX21S4.cfg\r\n' >"$tmp/empty.prm"
    run show "$tmp/empty.prm" --json
    expect_ok
    expect_json 'd == []'
    run model '$2113' 3000 50000 --json
    expect_ok
    expect_json 'd == [{"type": 8467, "capacity": 3000, "rom": 50000, "model_name": "VX21S4a_50000", "ser": "VX21S4a.ser", "cfg": "VX21S4a.cfg", "model": "VX21S-30-4"}]'
    run get --demo --station 1 M09 M23 --json
    expect_ok
    expect_json '[(r["station"], r["code"], r["raw"], r["text"] or None) for r in d] == [(1, "M09", 2500, None), (1, "M23", 8467, None)]'
    run set --demo --station 1 S05=-1 --json
    expect_ok
    expect_json '[(r["station"], r["code"], r["raw"], r["text"] or None) for r in d] == [(1, "S05", 65535, None)]'
    ;;
csv_quoting)
    # A name with quotes and a comma, from a configuration of our own.
    {
        printf '[Management]\r\nTitle=Quotes\r\nInvType=$2113\r\n[ParamDefine]\r\n'
        printf '0=F00,F00,"Ratio ""A"", in %%",0,%%,0,100,5,1,0,0,1,,1,500,1\r\n'
        printf '[AllParam]\r\n0=F\r\n'
    } >ZQ21S4.cfg
    printf '[Management]\r\nCfgFile=ZQ21S4.cfg\r\n[Parameter]\r\nParam0=F00,7\r\n' >"$tmp/q.prm"
    run show "$tmp/q.prm"
    expect_ok
    printf '%s\n' "$header" $'*\tF00\tRatio "A", in %\t0 - 100%\t5%\t7%' | diff - "$tmp/out" || fail "plain form"
    run show "$tmp/q.prm" --csv
    expect_ok
    printf '%s\r\n' 'Edit,Code,Name,"Setting range",Default,Data' '*,F00,"Ratio ""A"", in %","0 - 100%",5%,7%' |
        diff - "$tmp/out" || fail "csv form"
    python3 -c 'import csv, sys; rows = list(csv.reader(open(sys.argv[1], newline=""))); sys.exit(0 if rows[1][2] == "Ratio \"A\", in %" and len(rows[1]) == 6 else 1)' \
        "$tmp/out" || fail "a CSV reader does not get the name back"
    run show "$tmp/q.prm" --json
    expect_ok
    expect_json 'd[0]["name"] == "Ratio \"A\", in %"'
    run get --demo --station 1 M09 M23 --csv
    expect_ok
    printf '%s\r\n' station,code,raw,text '1,M09,2500,""' '1,M23,8467,""' | diff - "$tmp/out" || fail "csv of get"
    ;;
exit_status_table)
    # One rule for every command: a local problem (a file or folder that does
    # not exist or cannot be written, an unknown model) is status 1, with the
    # reason on stderr and nothing on stdout; 2 is left to what a station
    # refuses. A path below a plain file cannot be written, even by root.
    : >"$tmp/plain"
    rows=(
        "show $tmp/none.prm"
        "compare $tmp/none.prm Data/Sample.prm"
        "compare Data/Sample.prm $tmp/none.prm"
        "write --demo --station 1 $tmp/none.prm"
        "model 9999 1 1"
        "journal --journal $tmp/none.sqlite3"
        "incidents $tmp/nonexistent"
        "read --demo --station 1 -o $tmp/plain/set.prm"
        "trace --demo --station 1 --channels 0 --period 100 --duration 1 -o $tmp/plain/trend.csv"
        "backup --demo --stations 1 $tmp/plain/backups"
    )
    if "$cli" --help | grep -q '^  print '; then
        rows+=(
            "print $tmp/none.prm --pdf $tmp/out.pdf"
            "print Data/Sample.prm --pdf $tmp/plain/out.pdf"
            "report --demo --stations 1 -o $tmp/report.pdf --journal $tmp/none.sqlite3"
            "report --demo --stations 1 -o $tmp/plain/report.pdf"
        )
    fi
    for row in "${rows[@]}"; do
        # shellcheck disable=SC2086
        run $row
        [ "$status" -eq 1 ] || fail "$row: status $status, expected 1"
        [ -s "$tmp/out" ] && fail "$row: stdout not empty"
        [ -s "$tmp/err" ] || fail "$row: no reason on stderr"
    done
    ;;
monitor_demo)
    # The drive window's poll in demo mode: one record per poll, the page's
    # formats, real units with --actual, the settings file left alone.
    printf '[DemoMode]\r\nDemoMode=0\r\n' >Vantel.INI
    cp Vantel.INI "$tmp/ini.before"
    run monitor --demo --station 3 --count 2 --interval 50
    expect_ok
    [ "$(wc -l <"$tmp/out")" = 3 ] || fail "a header and two records expected"
    head -n 1 "$tmp/out" | grep -q $'^time\tstation\tstatus\tmode\tfrequency\t' || fail "header"
    # Demo answers: item 9 2500, status 33 (forward, DC link), input 1, output 5;
    # first the local time with milliseconds and the offset from UTC.
    tail -n 1 "$tmp/out" | grep -qE $'^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}[+-][0-9]{2}:[0-9]{2}\t3\tFWD\tLocal\t25\.00Hz\t[0-9]+\.[0-9]{2}%\t.*\t20[0-4]\.[0-9]V\tFWD\t50\.00Hz\t.*\t0001\t0005$' ||
        fail "record"
    # The offset is the zone's: a zone five and a half hours east of UTC.
    TZ=IST-5:30 run monitor --demo --station 1 --count 1 --csv
    expect_ok
    tail -n 1 "$tmp/out" | grep -qE '^[0-9-]{10}T[0-9:.]{12}\+05:30,1,' || fail "time stamp offset"
    run monitor --demo --station 1 --count 1 --json --actual
    expect_ok
    expect_json 'len(d) == 1 and d[0]["frequency"] == "25.00Hz" and d[0]["frequency_command"] == "50.00Hz" and d[0]["operation_status"] == "FWD" and d[0]["input"] == "0001" and d[0]["output"] == "0005" and d[0]["torque"].endswith("N\uff65m") and d[0]["output_current"].endswith("A") and d[0]["magnetic_flux_command"].endswith("%")'
    cmp -s Vantel.INI "$tmp/ini.before" || fail "the settings file was rewritten"
    while IFS='|' read -r args says; do
        # shellcheck disable=SC2086
        run $args
        expect_usage "$args"
        grep -qF -- "$says" "$tmp/err" || fail "$args: stderr lacks \"$says\""
    done <<'CASES'
monitor --demo|--station N is required
monitor --demo --station 1 --count 0|--count: bad value "0"
monitor --demo --station 1 --interval 10|--interval: bad value "10"
monitor --demo --port /dev/null --station 1|--demo and --port exclude each other
CASES
    ;;
print_sample_to_pdf)
    # The parameter list of the shipped set, read back from the PDF: the job
    # title, the header rows, the column titles on every page and the cells
    # as "show" gives them.
    unset DISPLAY WAYLAND_DISPLAY
    run print Data/Sample.prm --pdf "$tmp/s.pdf" --columns 1 --comment "Line 3"
    expect_ok
    pages=$(pdfinfo "$tmp/s.pdf" | sed -n 's/^Pages: *//p')
    printf 'pdf\tpages\trows\n%s\t%s\t%s\n' "$tmp/s.pdf" "$pages" 327 | diff - "$tmp/out" || fail "record"
    [ "$pages" -gt 1 ] || fail "one page only"
    pdfinfo "$tmp/s.pdf" | grep -q '^Title: *Vantel parameter list$' || fail "job title"
    pdftotext -layout "$tmp/s.pdf" "$tmp/s.txt"
    grep -q "^File/Inverter: $prog/Data/Sample.prm" "$tmp/s.txt" || fail "file row"
    grep -q '^Type: *VX21S-30-4' "$tmp/s.txt" || fail "type row"
    grep -q '^Comment: *Line 3 .*Page\. *1$' "$tmp/s.txt" || fail "comment and page"
    [ "$(grep -c '^Edit *Code *Name *Setting range *Default *Data$' "$tmp/s.txt")" = "$pages" ] ||
        fail "the column titles not on every page"
    run show Data/Sample.prm
    for code in F03 E20 P02; do
        want=$(awk -F'\t' -v c="$code" '$2 == c {print $3 " " $6}' "$tmp/out")
        [ -n "$want" ] || fail "no $code in show"
        got=$(grep -E "^ *\*? *$code " "$tmp/s.txt" | sed -E 's/ {2,}/ /g')
        case $got in *"${want%% *}"*) ;; *) fail "$code name: $got / $want" ;; esac
        case $got in *"${want##* }"*) ;; *) fail "$code data: $got / $want" ;; esac
    done
    ;;
print_options)
    unset DISPLAY WAYLAND_DISPLAY
    # Group E in three blocks of code, change status and data only.
    run print Data/Sample.prm --pdf "$tmp/e.pdf" --range group --group 1 --items status --columns 3 --json
    expect_ok
    expect_json 'd[0]["pages"] == 1 and d[0]["rows"] > 10'
    pdftotext -layout "$tmp/e.pdf" "$tmp/e.txt"
    grep -q '^Edit *Code *Data *Edit *Code *Data *Edit *Code *Data$' "$tmp/e.txt" || fail "three blocks"
    grep -q 'Setting range' "$tmp/e.txt" && fail "setting range printed"
    grep -oE '\b[FCPHAo][0-9][0-9]\b' "$tmp/e.txt" | grep -q . && fail "a code of another group"
    # Changed from default: fewer rows than all.
    run print Data/Sample.prm --pdf "$tmp/c.pdf" --range changed --csv
    expect_ok
    rows=$(tail -n 1 "$tmp/out" | cut -d, -f3 | tr -d '\r')
    [ "$rows" -gt 0 ] && [ "$rows" -lt 327 ] || fail "changed rows: $rows"
    ;;
print_comparison)
    unset DISPLAY WAYLAND_DISPLAY
    # Against a file: the destination's name and model on their header rows,
    # one row per differing code, formatted as the editor shows values.
    run print Data/Sample.prm --compare Data/Conveyor2.prm --pdf "$tmp/k.pdf" --csv
    expect_ok
    rows=$(tail -n 1 "$tmp/out" | cut -d, -f3 | tr -d '\r')
    pdfinfo "$tmp/k.pdf" | grep -q '^Title: *Vantel Parameter comparison$' || fail "job title"
    pdftotext -layout "$tmp/k.pdf" "$tmp/k.txt"
    grep -qE '^Verify destination file/Inverter : +Data/Conveyor2.prm$' "$tmp/k.txt" || fail "destination row"
    grep -qE '^Destination Inverter type: +MN21S-0.75-2EU$' "$tmp/k.txt" || fail "destination model"
    grep -q 'Verify source comment' "$tmp/k.txt" && fail "a source comment for a file"
    # Header values start in one column, whatever the label.
    # (Read from the words' positions: the text layout is only a grid.)
    pdftotext -bbox -f 1 -l 1 "$tmp/k.pdf" "$tmp/k.html"
    python3 -c '
import re, sys
words = re.findall(r"xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)<", open(sys.argv[1]).read())
rows = {}
for x, y, w in words:
    rows.setdefault(round(float(y)), []).append((float(x), w))
starts = []
for ws in rows.values():
    ws.sort()
    texts = [w for _, w in ws]
    if texts and texts[0] in ("Verify", "Source", "Destination") and "Code" not in texts:
        label = next(i for i, w in enumerate(texts) if w.endswith(":"))
        starts.append(ws[label + 1][0])
sys.exit(0 if len(starts) == 4 and max(starts) - min(starts) < 0.5 else 1)' "$tmp/k.html" ||
        fail "header values not lined up"
    grep -qE '^F03 +Maximum output frequency +70\.0Hz +50\.0Hz$' "$tmp/k.txt" || fail "F03 row"
    # The two models' sets differ in their codes: those only one side has
    # are listed after the differences, with the value of the side that has
    # them and "(missing)" on the other, as vantel-cli compare lists them;
    # the record counts every row printed.
    "$cli" compare Data/Sample.prm Data/Conveyor2.prm --csv >"$tmp/c.csv" 2>/dev/null || true
    listed=$(($(wc -l <"$tmp/c.csv") - 1))
    [ "$rows" = "$listed" ] || fail "rows: $rows, compare lists $listed"
    [ "$(grep -cE '^[A-Za-z][0-9][0-9] ' "$tmp/k.txt")" = "$rows" ] || fail "rows printed: $rows"
    [ "$(grep -c '(missing)' "$tmp/k.txt")" = "$(grep -c '(missing)' "$tmp/c.csv")" ] || fail "(missing) sides"
    grep -q 'Not compared' "$tmp/k.txt" && fail "a code one side lacks printed as not compared"
    # A set against itself: the header row only.
    run print Data/Sample.prm --compare Data/Sample.prm --pdf "$tmp/same.pdf" --json
    expect_ok
    expect_json 'd[0]["rows"] == 0 and d[0]["pages"] == 1'
    # Against a station read for the purpose (demo answers): its address on
    # the destination row, the differing codes as rows.
    run print Data/Sample.prm --compare --demo --station 1 --pdf "$tmp/st.pdf" --json
    expect_ok
    expect_json 'int(d[0]["rows"]) > 0'
    pdftotext -layout "$tmp/st.pdf" "$tmp/st.txt"
    grep -qE '^Verify destination file/Inverter : +01:' "$tmp/st.txt" || fail "station destination row"
    # Detection stored no model for the station: the station tells it.
    grep -qE '^Destination Inverter type: +[A-Z]+[0-9]' "$tmp/st.txt" || fail "station's model name"
    run print Data/Sample.prm --compare Data/Conveyor2.prm --demo --station 1 --pdf "$tmp/m.pdf"
    expect_usage "a file and a station"
    run print Data/Sample.prm --compare --pdf "$tmp/m.pdf"
    expect_usage "--compare without a file or station"
    run print Data/Sample.prm --compare missing.prm --pdf "$tmp/m.pdf"
    expect_error "missing.prm does not exist"
    run print Data/Sample.prm --compare Data/Conveyor2.prm --pdf "$tmp/m.pdf" --range changed
    expect_usage "--compare with a print area"
    ;;
print_refusals)
    unset DISPLAY WAYLAND_DISPLAY
    run print Data/Sample.prm --pdf "$tmp/x.pdf" --columns 3 --font-size 40
    expect_error "Font too large: Choose a smaller font size or fewer column blocks."
    [ -e "$tmp/x.pdf" ] && fail "a file was left"
    run print Data/Sample.prm --pdf "$tmp/x.pdf" --columns 1 --font-size 72
    expect_error "Font too large: Choose a smaller font size."
    run print Data/Sample.prm --pdf "$tmp/x.pdf" --font-size 2
    expect_usage "font size below the least"
    run print Data/Sample.prm --pdf "$tmp/x.pdf" --group 1
    expect_usage "--group without a list"
    run print Data/Sample.prm --pdf "$tmp/x.pdf" --items name,colour
    expect_usage "bad item"
    run print Data/Sample.prm --pdf "$tmp/x.pdf" --range word --group 9
    expect_usage "group beyond the list"
    run print Data/Sample.prm
    expect_usage "no --pdf"
    run print missing.prm --pdf "$tmp/x.pdf"
    expect_error "missing.prm: does not exist"
    ;;
print_every_set_whole)
    # Every shipped set, and a set of every shipped model at its largest
    # values, on A4 and Letter, portrait and landscape, in 1..3 column
    # blocks: the rows counted, and every name, range, default and value
    # found whole in the PDF.
    unset DISPLAY WAYLAND_DISPLAY
    python3 "$(dirname "$0")/print_whole.py" "$cli" "$tmp" Data/Sample.prm Data/Conveyor2.prm 2>"$tmp/err" ||
        fail "texts cut or rows miscounted"
    ;;
print_writes_whole_or_not_at_all)
    # The PDF is renamed into place only when written whole: a failure
    # leaves the previous file as it was and says why, with a non-zero exit.
    unset DISPLAY WAYLAND_DISPLAY
    run print Data/Sample.prm --pdf "$tmp/keep.pdf" --range changed
    expect_ok
    cp "$tmp/keep.pdf" "$tmp/keep.before"
    run print Data/Sample.prm --pdf "$tmp/keep.pdf" --font-size 72 --columns 1
    expect_error "Font too large"
    cmp -s "$tmp/keep.pdf" "$tmp/keep.before" || fail "the previous PDF was touched by a refused run"
    run print Data/Sample.prm --pdf "$tmp/keep.pdf/x.pdf"
    expect_error "keep.pdf"
    run print Data/Sample.prm --pdf "$tmp/no/such/folder/x.pdf"
    expect_error "Cannot create a file in folder"
    [ -e "$tmp/no" ] && fail "a folder was made"
    if [ -c /dev/full ]; then
        run print Data/Sample.prm --pdf /dev/full
        expect_error "/dev/full"
        [ -c /dev/full ] || fail "/dev/full was replaced"
    fi
    # A record that cannot be written is no success either.
    if [ -c /dev/full ]; then
        "$cli" print Data/Sample.prm --pdf "$tmp/keep.pdf" >/dev/full 2>"$tmp/err"
        [ $? -eq 1 ] && grep -q 'cannot write the output' "$tmp/err" || fail "print's record into a full disk"
        "$cli" get --demo --station 1 M09 >/dev/full 2>"$tmp/err"
        [ $? -eq 1 ] && grep -q 'cannot write the output' "$tmp/err" || fail "get's record into a full disk"
        cp "$tmp/keep.pdf" "$tmp/keep.before"
    fi
    # Nothing but the PDF is left in its folder.
    [ "$(find "$tmp" -maxdepth 1 -name '.keep.pdf.*' | wc -l)" = 0 ] || fail "a temporary file was left"
    cmp -s "$tmp/keep.pdf" "$tmp/keep.before" || fail "the previous PDF was touched"
    ;;
*)
    echo "unknown case $name" >&2
    exit 2
    ;;
esac
exit 0
