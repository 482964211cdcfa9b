#!/usr/bin/env bash
# Shell-level cases of vantel-cli "model" and "show" on the shipped model and
# data files. Usage: cli_cases.sh CASE PATH/TO/vantel-cli DATA_FOLDER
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

# Codes of a data file's Param lines; codes of a configuration's rows in order.
prm_codes() { sed -n 's/^Param[0-9]*=\([^,]*\),.*/\1/p' "$1" | tr -d '\r'; }
cfg_codes() { sed -n '/^\[ParamDefine\]/,/^\[/s/^[0-9]*=\([^,]*\),.*/\1/p' "$1" | tr -d '\r'; }
# Data rows of the tab output: the code column.
shown_codes() { tail -n +2 "$tmp/out" | cut -f2; }

header=$'Edit\tCode\tName\tSetting range\tDefault\tData'

case $name in
model_variant_by_rom)
    run model '$2113' 3000 50000
    expect_ok
    printf 'name=VX21S4a_50000\nser=VX21S4a.ser\ncfg=VX21S4a.cfg\ndisplay=VX21S-30-4\n' | diff - "$tmp/out" ||
        fail "model output"
    ;;
model_base_and_decimal_type)
    run model 0x2113 370 2300
    expect_ok
    printf 'name=VX21S4_02300\nser=VX21S4.ser\ncfg=VX21S4.cfg\ndisplay=VX21S-3.7-4\n' | diff - "$tmp/out" ||
        fail "hexadecimal type"
    run model 16674 75 1200   # 0x4122
    expect_ok
    expect_line "name=MN21SEU2_01200"
    expect_line "ser=MN21SEU2.ser"
    expect_line "cfg=MN21SEU2.cfg"
    # ROM 0: no suffix, and the plain name is found without fallback
    run model '$4122' 75 0
    expect_ok
    expect_line "name=MN21SEU2"
    expect_line "cfg=MN21SEU2.cfg"
    ;;
model_unknown_model)
    run model '$9999' 100 100
    expect_ok
    expect_line "ser=-"
    expect_line "cfg=-"
    [ "$(wc -l <"$tmp/out")" -eq 4 ] || fail "four lines expected"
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
    run show Data/Sample.prm
    expect_ok
    [ "$(head -n 1 "$tmp/out")" = "$header" ] || fail "header"
    # Every code of the configuration that the file has a value for, in the
    # configuration's order; no manufacturer group without system mode.
    grep -xF -f <(prm_codes Data/Sample.prm) <(cfg_codes VX21S4a.cfg) | grep -v '^[un]' >"$tmp/want"
    shown_codes | diff "$tmp/want" - || fail "listed codes"
    [ -s "$tmp/want" ] || fail "no codes expected?"
    expect_line $'*\tF03\tMaximum frequency 1\t25.0 - 500.0Hz\t60.0Hz\t70.0Hz'
    expect_line $'\tF05\tRated voltage at base frequency 1\t0,80 - 500V\t400V\t400V'
    expect_line $'*\tC24\tPattern operation, stage 3\tF1:0.00 - R4:6000s\tF1:0.00s\tR1:15.0s'
    expect_line $'*\tE40\tPID display coefficient A\t-999 - 999\t100\t25.0'
    expect_line $'*\tH98\tProtection/maintenance function (mode)\t0 - FF\t53\t5B'
    expect_line $'\tF11\tElectronic thermal 1, overload detection level\t0,0.01 - 655.35A\tMotor rated current\t16.50A'
    expect_line $'\tF00\tData protection\t0 - 3\tNo protection\tNo protection'
    ;;
show_system_mode)
    run show Data/Conveyor2.prm --system
    expect_ok
    grep -xF -f <(prm_codes Data/Conveyor2.prm) <(cfg_codes MN21SEU2.cfg) >"$tmp/want"
    grep -q '^u' "$tmp/want" || fail "the data set should have manufacturer codes"
    shown_codes | diff "$tmp/want" - || fail "listed codes with --system"
    run show Data/Conveyor2.prm
    expect_ok
    shown_codes | grep -q '^[un]' && fail "manufacturer codes without --system"
    ;;
show_changed_from_default)
    run show Data/Sample.prm --range changed
    expect_ok
    [ "$(head -n 1 "$tmp/out")" = "$header" ] || fail "header"
    [ "$(wc -l <"$tmp/out")" -gt 1 ] || fail "no changed rows"
    # A row is listed with "*" (compared) or a blank (text default).
    tail -n +2 "$tmp/out" | cut -f1 | grep -vx -e '\*' -e ' ' && fail "edit column"
    expect_line $'*\tF03\tMaximum frequency 1\t25.0 - 500.0Hz\t60.0Hz\t70.0Hz'
    shown_codes | grep -qx F04 && fail "F04 equals its default"
    shown_codes | grep -q '^[un]' && fail "manufacturer codes without --system"
    ;;
show_by_index)
    # Entry 2 of the index selector is "Time", the configuration's Word line 2.
    run show Data/Sample.prm --range index --group 2
    expect_ok
    sed -n '/^\[Word\]/,/^\[/s/^2=//p' VX21S4a.cfg | tr -d '\r' | tr ',' '\n' >"$tmp/entries"
    grep -xF -f <(prm_codes Data/Sample.prm) <(cfg_codes VX21S4a.cfg) |
        grep -xF -f "$tmp/entries" >"$tmp/want"
    [ -s "$tmp/want" ] || fail "no codes expected?"
    shown_codes | diff "$tmp/want" - || fail "codes of the Time category"
    # Entry 0 is the default group.
    run show Data/Sample.prm --range index
    expect_ok
    shown_codes | grep -qx F03 || fail "F03 is a Frequency code"
    shown_codes | grep -qx F07 && fail "F07 is not a Frequency code"
    ;;
show_csv)
    run show Data/Sample.prm --csv
    expect_ok
    lines=$(wc -l <"$tmp/out")
    [ "$(grep -c $'\r$' "$tmp/out")" -eq "$lines" ] || fail "every line ends in CR LF"
    tr -d '\r' <"$tmp/out" >"$tmp/csv"
    head -n 1 "$tmp/csv" | grep -qxF 'Edit,Code,Name,"Setting range",Default,Data' || fail "csv header"
    grep -qxF '*,F03,"Maximum frequency 1","25.0 - 500.0Hz",60.0Hz,70.0Hz' "$tmp/csv" || fail "F03 row"
    grep -qxF ',F11,"Electronic thermal 1, overload detection level","0,0.01 - 655.35A","Motor rated current",16.50A' \
        "$tmp/csv" || fail "quoted commas"
    run show Data/Sample.prm
    [ "$(wc -l <"$tmp/out")" -eq "$lines" ] || fail "csv and tab forms list the same rows"
    run show Data/Sample.prm --range changed --csv
    expect_ok
    grep -qxF '" ",F11,"Electronic thermal 1, overload detection level","0,0.01 - 655.35A","Motor rated current",16.50A'$'\r' \
        "$tmp/out" || fail "blank edit mark is quoted"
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
    run model 1 2 3
    expect_ok
    cmp -s Vantel.INI "$tmp/ini.before" || fail "the settings file was rewritten"
    ;;
*)
    echo "unknown case $name" >&2
    exit 2
    ;;
esac
exit 0
