#!/usr/bin/env bash
# Installs what is needed, builds, prepares a demo archive and a program folder, and starts the
# client locked down on an X server of its own: inside a nested X server window (Xephyr) when
# there is a display, so the person's own desktop is never locked or grabbed; otherwise under
# Xvfb, where it saves screenshots and says where they are.
#
# Variables: ZT_DEMO_DIR (demo folder, default build/demo), ZT_DEMO_SCHERMO (default 1024x768),
# ZT_DEMO_SENZA_COMPILARE=1 (use the binaries already built), ZT_BIN (default build/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
RADICE="$PWD"
if [ "${ZT_DEMO_SENZA_COMPILARE:-0}" != 1 ]; then
  bash scripts/installa-dipendenze.sh
  bash scripts/compila.sh
fi

BIN="${ZT_BIN:-$RADICE/build/bin}"
DEMO="${ZT_DEMO_DIR:-$RADICE/build/demo}"
SCHERMO="${ZT_DEMO_SCHERMO:-1024x768}"
ARCHIVI="$DEMO/Archivi Zentorival Explorer"
PROGRAMMA="$DEMO/programma"
mkdir -p "$DEMO" "$PROGRAMMA"

# The demo archive with its shared settings and users (kept between runs).
if [ ! -f "$ARCHIVI/ZentorivalExplorer.ini" ]; then
  "$BIN/zentorival-archivio" demo "$ARCHIVI"
fi

# Installation settings of the demo: the registry stores stay inside the demo folder.
INSTALLAZIONE="$DEMO/installazione.ini"
sed -e "s|^RegistroUtente=.*|RegistroUtente=$DEMO/registro/HKCU.reg|" \
    -e "s|^; Moduli=.*|Moduli=$BIN/../lib/zentorival|" \
    -e "s|^ApritoreBrowser=.*|ApritoreBrowser=$RADICE/dist/chromium/browser|" \
    -e "s|^RegistroMacchina=.*|RegistroMacchina=$DEMO/registro/HKLM.reg|" \
    "$RADICE/dist/installazione.ini" >"$INSTALLAZIONE"
mkdir -p "$DEMO/registro"
PASSWORD_ADMIN="$(sed -n 's/^PasswordPredefinita=//p' "$INSTALLAZIONE")"

# The program folder is the executable's own folder: the workstation settings sit beside it.
install -m 755 "$BIN/zentorival-explorer" "$PROGRAMMA/zentorival-explorer"
if [ ! -f "$PROGRAMMA/ClientZentorivalExplorer.ini" ]; then
  printf '[Varie]\r\nPercorsoArchivi=%s\r\n' "$ARCHIVI" >"$PROGRAMMA/ClientZentorivalExplorer.ini"
fi

cat <<EOF
Demo di Zentorival Explorer
  archivio:  $ARCHIVI
  programma: $PROGRAMMA
  accesso:   utente mario, password rossi (oppure anna/bianchi, luca/verdi)
  uscita:    "Uscita" chiude la sessione; per chiudere il programma usare la casella di
             chiusura della finestra "Autenticazione" e la password amministratore $PASSWORD_ADMIN
EOF

PIDS=()
POLITICHE_DEMO=""
ferma() {
  local i
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
    kill "${PIDS[$i]}" 2>/dev/null || true
    wait "${PIDS[$i]}" 2>/dev/null || true
  done
  # Chromium's managed policies apply to every Chromium of the machine: they go with the demo.
  if [ -n "$POLITICHE_DEMO" ]; then
    rm -f "$POLITICHE_DEMO"
  fi
}
trap ferma EXIT
trap 'exit 130' INT TERM

# Chromium's managed policies of the package (no file choosers, no file: pages, no browser
# pages...), installed for the demo's run under a name of their own where Chromium reads them,
# and removed when it ends (Ctrl+C included). The folder belongs to root: run as another user
# the demo cannot install them, and the client says at start that they are not in force.
CARTELLA_POLITICHE=/etc/chromium/policies/managed
if mkdir -p "$CARTELLA_POLITICHE" 2>/dev/null && [ -w "$CARTELLA_POLITICHE" ]; then
  POLITICHE_DEMO="$CARTELLA_POLITICHE/zentorival-demo.json"
  install -m 644 "$RADICE/dist/chromium/zentorival.json" "$POLITICHE_DEMO"
  sed -i "s|^PoliticheBrowser=.*|PoliticheBrowser=$POLITICHE_DEMO|" "$INSTALLAZIONE"
  echo "Politiche di Chromium della demo: $POLITICHE_DEMO (tolte alla fine)."
else
  echo "Le politiche di Chromium non si possono installare in $CARTELLA_POLITICHE senza essere" \
    "root: Chromium gira senza, e il client lo dice all'avvio." >&2
fi

# The demo's own small site on http://127.0.0.1:8080/, the home page of the demo archive, with
# the favourites "Notizie" and "Orari" and a page of another domain (http://localhost:8080/...),
# which luca, held to the home page's domain, is refused. It ends with the demo.
risponde() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}
avvia_sito() {
  if risponde 8080; then
    echo "La porta 8080 è già occupata: la demo usa quello che vi risponde come sito." >&2
    return 0
  fi
  python3 -m http.server --bind 127.0.0.1 --directory "$RADICE/dist/demo-sito" 8080 \
    >"$DEMO/sito.log" 2>&1 &
  PIDS+=($!)
  local i
  for ((i = 0; i < 150; i++)); do
    risponde 8080 && return 0
    kill -0 "${PIDS[-1]}" 2>/dev/null || break
    sleep 0.2
  done
  echo "Il sito della demo non è partito (vedere $DEMO/sito.log)." >&2
  exit 1
}

# Starts an X server that picks a free display itself; sets SERVER_DISPLAY.
avvia_server() {
  local numero="$DEMO/display.$$"
  rm -f "$numero"
  "$@" -displayfd 3 3>"$numero" -nolisten tcp &
  PIDS+=($!)
  local attesa=0
  until [ -s "$numero" ]; do
    sleep 0.2
    attesa=$((attesa + 1))
    if [ $attesa -gt 300 ] || ! kill -0 "${PIDS[-1]}" 2>/dev/null; then
      echo "Il server X non è partito." >&2
      exit 1
    fi
  done
  SERVER_DISPLAY=":$(head -n1 "$numero")"
  rm -f "$numero"
}

avvia_client() {
  DISPLAY="$SERVER_DISPLAY" QT_QPA_PLATFORM=xcb ZENTORIVAL_INSTALLAZIONE="$INSTALLAZIONE" \
    "$PROGRAMMA/zentorival-explorer" &
  PIDS+=($!)
  CLIENT=$!
}

# Waits for a shown window whose title matches the pattern; false when the client ended or
# time ran out.
attendi_finestra() {
  local i
  for ((i = 0; i < 600; i++)); do
    if DISPLAY="$SERVER_DISPLAY" xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; then
      sleep 1 # let it paint before a screenshot
      return 0
    fi
    kill -0 "$CLIENT" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

schermata() {
  DISPLAY="$SERVER_DISPLAY" import -window root "$1" && echo "Schermata salvata: $1"
}

avvia_sito
echo "Sito della demo: http://127.0.0.1:8080/ (Notizie, Orari; http://localhost:8080/altro.html è un altro dominio)."

if [ -n "${DISPLAY:-}" ]; then
  avvia_server Xephyr -screen "$SCHERMO" -no-host-grab -title "Zentorival Explorer (demo)"
  echo "Il client gira nella finestra \"Zentorival Explorer (demo)\" (display $SERVER_DISPLAY)."
  avvia_client
  wait "$CLIENT" || true
  exit 0
fi

# No display: Xvfb, then screenshots of the locked desktop and of a logged-in session.
avvia_server Xvfb -screen 0 "${SCHERMO}x24"
avvia_client
if ! attendi_finestra '^Autenticazione'; then
  echo "Il client non ha mostrato la finestra \"Autenticazione\"." >&2
  schermata "$DEMO/schermata-avvio.png" || true
  exit 1
fi
schermata "$DEMO/schermata-login.png"
DISPLAY="$SERVER_DISPLAY" xdotool search --onlyvisible --name '^Autenticazione$' windowfocus
DISPLAY="$SERVER_DISPLAY" xdotool type --delay 50 mario
DISPLAY="$SERVER_DISPLAY" xdotool key Tab
DISPLAY="$SERVER_DISPLAY" xdotool type --delay 50 rossi
DISPLAY="$SERVER_DISPLAY" xdotool key Return
if attendi_finestra '^Mario Rossi'; then
  # The "Programmi" button is the first thing in the bar at the bottom left.
  ALTEZZA="${SCHERMO#*x}"
  DISPLAY="$SERVER_DISPLAY" xdotool mousemove 50 $((ALTEZZA - 15)) click 1
  sleep 1
  schermata "$DEMO/schermata-sessione.png"
else
  schermata "$DEMO/schermata-accesso-non-riuscito.png" || true
  echo "L'accesso di prova non è riuscito." >&2
fi
