#!/usr/bin/env bash
# zentorival-supervisore with a stand-in client (a script): a refused start (status 75) and a
# client that dies at once are tried again after a wait that doubles; a client that ran is
# started again at once and brings the wait back; the administrator's close (status 0) ends the
# supervisor; a stop during a wait ends it without another start. The waits' lengths are read
# from the supervisor's messages, never measured. Each run of the supervisor has a limit of its
# own, well below CTest's, and dies with this script however it ends.
# Usage: test_supervisore.sh SUPERVISORE
set -euo pipefail
SUPERVISORE="$1"
fallito() {
  echo "FALLITO: $*" >&2
  exit 1
}
LIMITE=60 # seconds for one run of the supervisor (it needs about ten)
LAVORO="$(mktemp -d)"
PID=""
pulisci() {
  # A supervisor still running gets SIGTERM through its tie and ends its client.
  [ -z "$PID" ] || kill -KILL "$PID" 2>/dev/null || true
  rm -rf "$LAVORO"
}
trap pulisci EXIT
# Put before a command: it runs for at most LIMITE seconds (status 124 after), tied to this
# script: timeout gets SIGKILL and the command SIGTERM when the script dies, even by SIGKILL.
LIMITATO=(setpriv --pdeathsig KILL -- timeout -k 5 "$LIMITE" setpriv --pdeathsig TERM --)

# The stand-in client: the Nth start ends as the Nth word of $ESITI says ("vive" runs two
# seconds, then dies as a crash does; a number is an exit status, at once).
cat >"$LAVORO/client" <<'CLIENT'
#!/bin/sh
echo avvio >>"$CONTATORE"
# Why the previous client ended, as the supervisor tells the next one ("-" for the first).
echo "${ZENTORIVAL_RIAVVIO:--}" >>"$CONTATORE.motivi"
n=$(wc -l <"$CONTATORE")
esito=$(echo $ESITI | cut -d' ' -f"$n")
[ -n "$esito" ] || esito=75
if [ "$esito" = vive ]; then
  sleep 2
  exit 1
fi
exit "$esito"
CLIENT
chmod +x "$LAVORO/client"
# What runs before every restart: counted.
cat >"$LAVORO/prima" <<'PRIMA'
#!/bin/sh
echo pulizia >>"$PULIZIE"
PRIMA
chmod +x "$LAVORO/prima"
export CONTATORE="$LAVORO/avvii" PULIZIE="$LAVORO/pulizie"

# 1. Back-off: refused, refused, died at once, then a client that ran, refused, closed.
: >"$CONTATORE"
: >"$CONTATORE.motivi"
: >"$PULIZIE"
STATO=0
ESITI="75 75 3 vive 75 0" "${LIMITATO[@]}" "$SUPERVISORE" --prima-del-riavvio "$LAVORO/prima" -- \
  "$LAVORO/client" 2>"$LAVORO/err" || STATO=$?
[ "$STATO" != 124 ] || fallito "il supervisore non è finito entro $LIMITE s: $(cat "$LAVORO/err")"
[ "$STATO" = 0 ] ||
  fallito "il supervisore è uscito con $STATO invece di 0 alla chiusura dell'amministratore"
cat "$LAVORO/err"
[ "$(wc -l <"$CONTATORE")" = 6 ] || fallito "avvii: $(wc -l <"$CONTATORE") invece di 6"
[ "$(wc -l <"$PULIZIE")" = 5 ] || fallito "pulizie prima del riavvio: $(wc -l <"$PULIZIE") invece di 5"
ATTESO="codice 75 (avvio rifiutato): nuovo tentativo fra 1 s
codice 75 (avvio rifiutato): nuovo tentativo fra 2 s
codice 3: nuovo tentativo fra 4 s
codice 1: riavvio
codice 75 (avvio rifiutato): nuovo tentativo fra 1 s"
VISTO="$(sed -n 's/^zentorival-supervisore: client uscito con //p' "$LAVORO/err")"
[ "$VISTO" = "$ATTESO" ] || fallito "messaggi del supervisore:
$VISTO
attesi:
$ATTESO"
# Each restarted client learns why the one before ended and how many whole seconds the
# workstation ran without a client, for the trail: at least the waits above (1, 2, 4 s, none, 1 s).
MOTIVI="-
uscito con codice 75
uscito con codice 75
uscito con codice 3
uscito con codice 1
uscito con codice 75"
[ "$(sed 's/; [0-9]* s senza client$//' "$CONTATORE.motivi")" = "$MOTIVI" ] ||
  fallito "motivi passati ai client:
$(cat "$CONTATORE.motivi")"
MINIMI="1 2 4 0 1"
SECONDI="$(sed -n 's/.*; \([0-9]*\) s senza client$/\1/p' "$CONTATORE.motivi" | tr '\n' ' ')"
set -- $SECONDI
for minimo in $MINIMI; do
  [ "${1:-}" != "" ] && [ "$1" -ge "$minimo" ] ||
    fallito "secondi senza client: $SECONDI, almeno: $MINIMI"
  shift
done

# 2. A stop while waiting ends the supervisor, and no client starts again.
: >"$CONTATORE"
# The stop goes to timeout, which hands it on to the supervisor.
ESITI="75 75 75 75" "${LIMITATO[@]}" "$SUPERVISORE" -- "$LAVORO/client" 2>"$LAVORO/err2" &
PID=$!
for _ in $(seq 1 600); do
  grep -q "fra 4 s" "$LAVORO/err2" && break
  sleep 0.1
done
grep -q "fra 4 s" "$LAVORO/err2" || fallito "terza attesa mai cominciata"
kill -TERM "$PID"
STATO=0
wait "$PID" || STATO=$?
PID=""
[ "$STATO" != 124 ] || fallito "il supervisore fermato durante l'attesa non è finito entro $LIMITE s"
[ "$STATO" = 0 ] || fallito "il supervisore fermato durante l'attesa è uscito con $STATO"
[ "$(wc -l <"$CONTATORE")" = 3 ] || fallito "avviato ancora durante l'arresto: $(wc -l <"$CONTATORE")"
echo "Supervisore: attese crescenti, riavvio immediato dopo un client vissuto, arresto rispettato."
