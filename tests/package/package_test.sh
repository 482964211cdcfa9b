#!/usr/bin/env bash
# The Debian package as a user gets it: builds it (scripts/package.sh),
# unpacks it into a scratch root with dpkg -x and runs the installed
# vantel-cli from there with a fresh HOME. Checks the control fields, the
# installed files, the program's output and exit codes, and that everything
# the program writes goes to ~/.config/vantel while the scratch root stays
# untouched. Prints the package and installed sizes.
# Exit status 0 when every check passed.
set -uo pipefail
cd "$(dirname "$0")/../.."

failures=0
fail() {
    echo "package test: FAIL: $*"
    failures=$((failures + 1))
}

deb=$(bash scripts/package.sh | tail -n 1)
if [ ! -f "$deb" ]; then
    echo "package test: FAIL: scripts/package.sh made no package"
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
home=$work/home
mkdir -p "$root" "$home"
dpkg -x "$deb" "$root" || fail "dpkg -x"

# ---- the package itself ------------------------------------------------
version=$(sed -n 's/^project(Vantel VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
[ "$(basename "$deb")" = "vantel_${version}_amd64.deb" ] || fail "file name $(basename "$deb")"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vantel ] || fail "Package: $(field Package)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Section)" ] || fail "no Section"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
# A summary line and a long description below it.
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -ge 3 ] || fail "no long description"
# The dependencies come from the libraries the programs link (dpkg-shlibdeps):
# the C and C++ runtimes at least, each with a version bound.
depends=$(field Depends)
has_dep() {  # a package whose name starts with $1, with a ">=" bound
    tr ',' '\n' <<<"$depends" |
        awk -v l="$1" '{ if (substr($1, 1, length(l)) == l && $2 == "(>=") f = 1 } END { exit !f }'
}
for lib in libc6 libstdc++6 libsodium; do
    has_dep "$lib" || fail "Depends lacks $lib: $depends"
done
if [ -f "$root/usr/bin/vantel" ]; then
    has_dep libqt6widgets6 || fail "Depends lacks the Qt widgets library: $depends"
fi

# ---- the installed files -----------------------------------------------
for f in usr/bin/vantel-cli usr/bin/vantel-sim usr/share/vantel/Data/Sample.prm \
         usr/share/vantel/VX21S4a.cfg usr/share/vantel/VX21S4a.ser usr/share/vantel/help/10000.html \
         usr/share/doc/vantel/copyright; do
    [ -f "$root/$f" ] || fail "missing $f"
done
# Only programs in bin (no test or benchmark programs), and nothing of the
# build folder: no RPATH, every library found on the system.
extra=$(ls "$root/usr/bin" | grep -vx -e vantel -e vantel-cli -e vantel-sim)
[ -z "$extra" ] || fail "unexpected programs in usr/bin: $extra"
for p in "$root"/usr/bin/*; do
    readelf -d "$p" | grep -qE 'RPATH|RUNPATH' && fail "$(basename "$p") has an RPATH"
    ldd "$p" | grep -q 'not found' && fail "$(basename "$p"): $(ldd "$p" | grep 'not found')"
done

# ---- running it installed ------------------------------------------------
snapshot() { (cd "$root" && find . -printf '%p %s %T@\n' | sort); }
before=$(snapshot)
cli() { (cd "$work" && env -i HOME="$home" PATH=/usr/bin:/bin "$root/usr/bin/vantel-cli" "$@"); }

out=$(cli show "$root/usr/share/vantel/Data/Sample.prm")
rc=$?
[ $rc -eq 0 ] || fail "show exited $rc"
[ "$(head -n 1 <<<"$out")" = $'Edit\tCode\tName\tSetting range\tDefault\tData' ] || fail "show: header"
grep -q $'^[* ]\tF03\tMaximum output frequency\t' <<<"$out" || fail "show: no F03 row"
[ "$(wc -l <<<"$out")" -gt 50 ] || fail "show: only $(wc -l <<<"$out") lines"

out=$(cli get --demo --station 1 M23)
rc=$?
[ $rc -eq 0 ] || fail "get --demo exited $rc"
[ "$out" = "M23=8467" ] || fail "get --demo printed: $out"

# The model files are found in share/vantel.
out=$(cli model 8467 3000 50000)
rc=$?
[ $rc -eq 0 ] || fail "model exited $rc"
grep -qx 'ser=VX21S4a.ser' <<<"$out" && grep -qx 'cfg=VX21S4a.cfg' <<<"$out" || fail "model: $out"

# A definition file of the user's own in ~/.config/vantel/models wins.
mkdir -p "$home/.config/vantel/models"
sed 's/"Maximum output frequency"/"Top frequency (own file)"/' "$root/usr/share/vantel/VX21S4a.cfg" \
    >"$home/.config/vantel/models/VX21S4a.cfg"
out=$(cli show "$root/usr/share/vantel/Data/Sample.prm")
grep -q $'\tF03\tTop frequency (own file)\t' <<<"$out" || fail "the user's own definition file was not used"
rm -r "$home/.config/vantel/models"

# Nothing was written under the scratch root; what the program made is in
# ~/.config/vantel (the default data folder) and nowhere else in HOME.
[ "$(snapshot)" = "$before" ] || fail "the scratch root changed: $(diff <(echo "$before") <(snapshot) | head -n 5)"
[ -d "$home/.config/vantel/Data" ] || fail "no ~/.config/vantel/Data"
stray=$(cd "$home" && find . -mindepth 1 -not -path './.config' -not -path './.config/vantel' \
        -not -path './.config/vantel/*')
[ -z "$stray" ] || fail "written outside ~/.config/vantel: $stray"
[ -z "$(ls -A "$work" | grep -vx -e root -e home)" ] || fail "written into the working folder"

echo "package: $(basename "$deb") $(du -k "$deb" | cut -f1) kB; installed size $(field Installed-Size) kB"
if [ $failures -eq 0 ]; then
    echo "package test: passed"
    exit 0
fi
echo "package test: $failures check(s) failed"
exit 1
