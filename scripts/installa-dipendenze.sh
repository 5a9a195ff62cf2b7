#!/usr/bin/env bash
# Installs, from Debian's packages, everything needed to build, run and test the client.
set -euo pipefail
PACCHETTI=(
  cmake ninja-build g++ ccache pkg-config clang-format-14
  qt6-base-dev qt6-tools-dev qt6-l10n-tools libqt6sql6-sqlite libqt6sql6-psql postgresql pgbouncer qt6-websockets-dev libgl-dev qt6-charts-dev libqt6opengl6-dev
  libpcsclite-dev pcscd vsmartcard-vpcd
  libx11-dev libxss-dev libxtst-dev libxext-dev libxi-dev libfontconfig-dev
  xvfb xauth xdotool x11-utils xserver-xephyr
  chromium chromium-l10n
  libbenchmark-dev sqlite3 imagemagick fonts-dejavu-core fonts-wqy-microhei poppler-utils
  cups cups-daemon cups-client libcups2-dev libpoppler-cpp-dev
  dpkg-dev lintian x11-xserver-utils adduser dbus-daemon
  python3
  clang-14 libclang-rt-14-dev llvm-14 util-linux
)
mancanti=()
for p in "${PACCHETTI[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || mancanti+=("$p")
done
if [ ${#mancanti[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${mancanti[@]}"
fi
