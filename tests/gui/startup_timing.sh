#!/usr/bin/env bash
# Start-up figures of the desktop program, measured from outside: time from
# the start of main() to the main window shown (without a file, and with a
# generated 1000-code parameter set named on the command line, so that its
# grid is filled by then), the resident memory at that point, and the wall
# time of the whole process (start to exit). Not a test; run by hand:
#   bash tests/gui/startup_timing.sh [build-folder]
set -euo pipefail
BUILD=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$BUILD/bin/vantel" "$work/"
python3 - "$work" <<'PY'
import sys
d = sys.argv[1]
groups = "FECPHAoUBDGIJKLMNOQRSTVWXYZ"
code = lambda i: groups[(i // 100) % len(groups)] + "%02d" % (i % 100)
kinds = [(",Hz,250,5000,600,1,0,1,1,,0,500,1", 601), (",s,0,3432,1174,1,3,9,1,,1,500,1", 1174),
         (",-,0,1,0,1,0,11,1,,1,500,1", 1), (",V,80,500,400,1,0,0,1,0;999,0,500,1", 999)]
n = 1000
with open(d + "/VX21S4.ser", "w", newline="") as f:
    f.write("[Management]\r\nInvType=$2113\r\n[ShowChgData]\r\nShowChg11=Off,On\r\n")
with open(d + "/VX21S4.cfg", "w", newline="") as cfg, open(d + "/set.prm", "w", newline="") as dat:
    cfg.write("[Management]\r\nTitle=Generated\r\nFileVer=1\r\nInvType=$2113\r\nCapacity=370\r\nRomVer=0\r\nParamNo=%d\r\n[ParamDefine]\r\n" % n)
    dat.write("[Management]\r\nTitle=Generated\r\nCfgFile=VX21S4.cfg\r\nCfgVer=1\r\nInvType=$2113\r\nCapacity=370\r\nRomVer=0\r\nParamNo=%d\r\n[Parameter]\r\n" % n)
    for i in range(n):
        row, value = kinds[i % 4]
        cfg.write('%d=%s,%s,"Generated parameter %d",0%s\r\n' % (i, code(i), code(i), i, row))
        dat.write("Param%d=%s,%d\r\n" % (i, code(i), value))
    cfg.write("[Word]\r\n" + "".join("%d=%s\r\n" % (k, "F,E" if k == 0 else "") for k in range(9)))
    cfg.write("[AllParam]\r\n" + "".join("%d=%s\r\n" % (g, c) for g, c in enumerate(groups)))
PY
run() {
  local t0 t1
  t0=$(date +%s%N)
  if command -v xvfb-run >/dev/null; then
    out=$(XDG_CONFIG_HOME="$work/config" xvfb-run -a "$work/vantel" --timing "$@" 2>/dev/null)
  else
    out=$(XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen "$work/vantel" --timing "$@" 2>/dev/null)
  fi
  t1=$(date +%s%N)
  echo "$out; process wall $(( (t1 - t0) / 1000000 )) ms"
}
for i in 1 2 3; do echo "empty:     $(run)"; done
for i in 1 2 3; do echo "1000 rows: $(run "$work/set.prm")"; done
