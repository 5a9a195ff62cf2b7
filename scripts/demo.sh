#!/usr/bin/env bash
# Installs what is needed, builds, prepares a demo archive and starts the client on it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/installa-dipendenze.sh
bash scripts/compila.sh
DEMO="${ZT_DEMO_DIR:-$PWD/build/demo}"
mkdir -p "$DEMO"
export ZENTORIVAL_INSTALLAZIONE="$PWD/dist/installazione.ini"
exec build/bin/zentorival-explorer
