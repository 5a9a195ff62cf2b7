#!/usr/bin/env bash
# Pictures of every tab of the operator station (zentorival-gestore) for the README: a demo
# archive with a customer in session on this computer, the station under a private Xvfb, a
# workstation connected over loopback, the administrator password typed,
# then the station saves each tab as docs/immagini/gestore-<tab>.png and ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
[ -x "$bin/zentorival-gestore" ] && [ -x "$bin/zentorival-archivio" ] || bash scripts/compila.sh
for programma in Xvfb xdotool sqlite3; do
  command -v "$programma" >/dev/null || { echo "Manca $programma (scripts/installa-dipendenze.sh)" >&2; exit 1; }
done

tmp=$(mktemp -d)
pid_x=""
pid_gestore=""
fine() {
  exec 3>&- 2>/dev/null || true
  [ -n "$pid_gestore" ] && kill "$pid_gestore" 2>/dev/null || true
  [ -n "$pid_x" ] && kill "$pid_x" 2>/dev/null || true
  rm -rf "$tmp"
}
trap fine EXIT

archivi="$tmp/Archivi Zentorival Explorer"
"$bin/zentorival-archivio" demo "$archivi" >/dev/null
# A batch of prepaid tickets with anna's rights, for the "Biglietti" tab.
"$bin/zentorival-archivio" biglietti crea "$archivi" --quanti 6 --valore 3 --modello 2 \
  --giorni 1 >/dev/null
printf 'NomeNegozio=Internet Point Demo\r\n' >>"$archivi/ZentorivalExplorer.ini"
export ZENTORIVAL_INSTALLAZIONE="$PWD/dist/installazione.ini"
# Mario has been in session for 17 minutes on this computer, under the name it writes.
host=$(hostname | cut -d. -f1 | cut -c1-15 | tr '[:lower:]' '[:upper:]')
sqlite3 "$archivi/ZentorivalExplorer.mdb" \
  "insert into Sessioni (IDUtente, Inizio, Host, SessioneAperta, Log) values (1,
   strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-17 minutes'), '$host', 1, '')"

# A display of our own: Xvfb picks a free number and writes it.
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$tmp/display" 2>/dev/null &
pid_x=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$tmp/display")" QT_QPA_PLATFORM=xcb
porta=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

mkdir -p docs/immagini
"$bin/zentorival-gestore" --archivi "$archivi" --indirizzo 127.0.0.1 --porta "$porta" \
  --schermate "$PWD/docs/immagini" &
pid_gestore=$!
# The administrator password (the demo's shared settings keep the installation's default).
finestra=""
for _ in $(seq 300); do
  finestra=$(xdotool search --onlyvisible --name '^Login Amministratore$' 2>/dev/null | head -1) || true
  [ -n "$finestra" ] && break
  sleep 0.2
done
[ -n "$finestra" ] || { echo "La richiesta della password non è comparsa" >&2; exit 1; }
xdotool windowfocus --sync "$finestra"
xdotool type --delay 30 pelorinx
xdotool key Return

# The workstation announces its login as soon as the station listens.
for _ in $(seq 100); do
  exec 3<>"/dev/tcp/127.0.0.1/$porta" 2>/dev/null && break
  sleep 0.1
done
printf 'TipoMessaggio=1\r\n' >&3

wait "$pid_gestore"
pid_gestore=""
ls docs/immagini/gestore-*.png
