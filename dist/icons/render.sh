#!/usr/bin/env bash
# Renders the PNG sizes of the icon from vantel.svg. The PNGs are committed;
# run this (needs rsvg-convert from librsvg2-bin) only after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")"
for s in 16 32 48 64 128 256; do
  rsvg-convert -w "$s" -h "$s" vantel.svg -o "vantel-$s.png"
done
