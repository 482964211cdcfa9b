#!/usr/bin/env bash
# The installed desktop files, checked with the tools a distribution checks
# them with. "install" makes the scratch install that the other cases (and
# the Qt MIME test) read; each case is one ctest test.
# usage: dist_cases.sh CASE BUILD_DIR ROOT
set -u
case_name=$1
build=$2
root=$3
share=$root/share
app=io.github.vantel.Vantel
fail() { echo "FAIL: $*"; exit 1; }
need() { command -v "$1" >/dev/null || fail "$1 is not installed (scripts/setup.sh installs it)"; }

case $case_name in
install)
    rm -rf "$root"
    cmake --install "$build" --prefix "$root" >/dev/null || fail "cmake --install"
    for f in applications/$app.desktop metainfo/$app.metainfo.xml mime/packages/vantel.xml \
             icons/hicolor/scalable/apps/vantel.svg man/man1/vantel.1 man/man1/vantel-cli.1 \
             man/man1/vantel-sim.1 bash-completion/completions/vantel \
             bash-completion/completions/vantel-cli bash-completion/completions/vantel-sim; do
        [ -s "$share/$f" ] || fail "not installed: share/$f"
    done
    for s in 16 32 48 64 128 256; do
        f=$share/icons/hicolor/${s}x$s/apps/vantel.png
        [ -s "$f" ] || fail "not installed: $f"
        # PNG header: width and height are the big-endian words at 16 and 20
        dims=$(od -An -tu1 -j16 -N8 "$f" | awk '{print $3*256+$4 "x" $7*256+$8}')
        [ "$dims" == "${s}x$s" ] || fail "$f is $dims"
    done
    # The update step a package runs: it refuses a malformed definition.
    need update-mime-database
    # (told where it is searched, or it warns that it is not)
    out=$(XDG_DATA_DIRS="$share:/usr/share" update-mime-database "$share/mime" 2>&1) || fail "update-mime-database: $out"
    [ -z "$out" ] || fail "update-mime-database warns: $out"
    ;;
desktop)
    need desktop-file-validate
    f=$share/applications/$app.desktop
    out=$(desktop-file-validate "$f" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    # What the entry names must exist: the program, the icon, the MIME type.
    grep -qx 'Exec=vantel %f' "$f" || fail "Exec is not 'vantel %f'"
    icon=$(sed -n 's/^Icon=//p' "$f")
    [ -s "$share/icons/hicolor/48x48/apps/$icon.png" ] || fail "no icon $icon in hicolor"
    mime=$(sed -n 's/^MimeType=\(.*\);$/\1/p' "$f")
    [ "$mime" == "application/x-vantel-parameters" ] || fail "MimeType=$mime"
    [ -s "$share/mime/application/x-vantel-parameters.xml" ] || fail "$mime is not a known type"
    ;;
appstream)
    need appstreamcli
    f=$share/metainfo/$app.metainfo.xml
    out=$(appstreamcli validate --no-net "$f" 2>&1) || fail "appstreamcli validate: $out"
    grep -q "<id>$app</id>" "$f" || fail "id is not $app"
    grep -q "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$f" || fail "launchable"
    grep -q '<screenshot type="default">' "$f" || fail "no screenshot"
    grep -q '<mediatype>application/x-vantel-parameters</mediatype>' "$f" || fail "no media type"
    ;;
manuals)
    need groff
    need man
    for p in vantel vantel-cli vantel-sim; do
        f=$share/man/man1/$p.1
        out=$(groff -man -ww -z "$f" 2>&1) || fail "groff $p.1: $out"
        [ -z "$out" ] || fail "groff warns on $p.1: $out"
        out=$(MANWIDTH=80 man --warnings -l "$f" 2>&1 >/dev/null)
        [ -z "$out" ] || fail "man warns on $p.1: $out"
        text=$(MANWIDTH=80 man -l "$f" 2>/dev/null)
        for s in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
            grep -q "^$s\$" <<<"$text" || fail "$p.1 has no section $s"
        done
        grep -qE "^ +$p " <<<"$text" || fail "$p.1: no example or synopsis of $p"
    done
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "1 passed, 0 failed"
