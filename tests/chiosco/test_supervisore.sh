#!/usr/bin/env bash
# zentorival-supervisore with a stand-in client (a script): a refused start (status 75) and a
# client that dies at once are tried again after a wait that doubles; a client that ran is
# started again at once and brings the wait back; the administrator's close (status 0) ends the
# supervisor; a stop during a wait ends it without another start. The waits' lengths are read
# from the supervisor's messages, never measured.
# Usage: test_supervisore.sh SUPERVISORE
set -euo pipefail
SUPERVISORE="$1"
fallito() {
  echo "FALLITO: $*" >&2
  exit 1
}
LAVORO="$(mktemp -d)"
trap 'rm -rf "$LAVORO"' EXIT

# The stand-in client: the Nth start ends as the Nth word of $ESITI says ("vive" runs two
# seconds, then dies as a crash does; a number is an exit status, at once).
cat >"$LAVORO/client" <<'CLIENT'
#!/bin/sh
echo avvio >>"$CONTATORE"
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
: >"$PULIZIE"
ESITI="75 75 3 vive 75 0" "$SUPERVISORE" --prima-del-riavvio "$LAVORO/prima" -- "$LAVORO/client" \
  2>"$LAVORO/err" || fallito "il supervisore non è uscito con 0 alla chiusura dell'amministratore"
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

# 2. A stop while waiting ends the supervisor, and no client starts again.
: >"$CONTATORE"
ESITI="75 75 75 75" "$SUPERVISORE" -- "$LAVORO/client" 2>"$LAVORO/err2" &
PID=$!
for _ in $(seq 1 600); do
  grep -q "fra 4 s" "$LAVORO/err2" && break
  sleep 0.1
done
grep -q "fra 4 s" "$LAVORO/err2" || fallito "terza attesa mai cominciata"
kill -TERM "$PID"
STATO=0
wait "$PID" || STATO=$?
[ "$STATO" = 0 ] || fallito "il supervisore fermato durante l'attesa è uscito con $STATO"
[ "$(wc -l <"$CONTATORE")" = 3 ] || fallito "avviato ancora durante l'arresto: $(wc -l <"$CONTATORE")"
echo "Supervisore: attese crescenti, riavvio immediato dopo un client vissuto, arresto rispettato."
