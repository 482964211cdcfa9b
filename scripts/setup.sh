#!/usr/bin/env bash
# Installs the Debian packages Vantel needs to build, test and run, or with
# arguments those packages instead (scripts/test.sh adds fonts this way).
# Only what is missing is installed; safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  dpkg-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libsodium-dev libsqlite3-dev
  libcli11-dev nlohmann-json3-dev python3
  fonts-liberation
  xvfb xauth x11-apps
  dbus
  poppler-utils
  socat
  desktop-file-utils appstream shared-mime-info libxml2-utils groff-base man-db
)

if (($#)); then PACKAGES=("$@"); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi
