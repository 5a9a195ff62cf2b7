#!/usr/bin/env bash
# The kiosk package on this machine: built, checked by lintian, installed with apt-get, the
# installed client run (--configurazione) as the kiosk account, the customers' account denied a
# kill of a kiosk account's process, Chromium run under the customers' account, then purged;
# nothing of it may be left behind.
# Needs root (CI runs as root). Usage: test_pacchetto.sh SOURCE_DIR
set -euo pipefail
SORGENTI="$1"
fallito() {
  echo "FALLITO: $*" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || fallito "serve root (dpkg)"
APT=(apt-get -o DPkg::Lock::Timeout=900 -y --no-install-recommends)
export DEBIAN_FRONTEND=noninteractive

DEB="$(ZT_SENZA_COMPILARE=1 bash "$SORGENTI/scripts/pacchetto.sh" | tail -n 1)"
[ -f "$DEB" ] || fallito "pacchetto non creato"
echo "Pacchetto: $DEB"
dpkg-deb --info "$DEB"

# lintian: no error (warnings and notes are printed, not fatal). The installation file is
# shipped 0600 on purpose (a warning): it must never be readable, even before postinst runs.
RAPPORTO="$(lintian --tag-display-limit 0 "$DEB" 2>/dev/null || true)"
echo "$RAPPORTO"
if grep -q '^E:' <<<"$RAPPORTO"; then
  fallito "lintian riporta errori"
fi

# What exists before, so that the purge is checked against it.
dpkg -s zentorival-explorer >/dev/null 2>&1 && fallito "il pacchetto è già installato"
for account in zentorival zentorival-clienti; do
  getent passwd "$account" >/dev/null && fallito "l'account $account esiste già"
done
[ -e /etc/zentorival ] && fallito "/etc/zentorival esiste già"
[ -e /var/lib/zentorival ] && fallito "/var/lib/zentorival esiste già"

# On every way out: what runs under the package's accounts (made by this test's installation,
# checked absent above) ends first, or the purge could not remove the accounts.
pulisci() {
  if [ -x /usr/lib/zentorival/zentorival-esegui ] && getent passwd zentorival >/dev/null; then
    (cd / && runuser -u zentorival -- /usr/lib/zentorival/zentorival-esegui >/dev/null 2>&1) || true
  fi
  for account in zentorival-clienti zentorival; do
    getent passwd "$account" >/dev/null && pkill -KILL -u "$account" || true
  done
  dpkg --purge zentorival-explorer >/dev/null 2>&1 || true
}
trap pulisci EXIT

"${APT[@]}" install "$DEB"
FILE_INSTALLATI="$(dpkg -L zentorival-explorer)"

# Layout and rights.
[ "$(stat -c '%U:%G %a' /etc/zentorival/installazione.ini)" = "zentorival:root 600" ] ||
  fallito "diritti del file di installazione: $(stat -c '%U:%G %a' /etc/zentorival/installazione.ini)"
[ "$(stat -c '%U %a' /var/lib/zentorival/programma)" = "zentorival 700" ] ||
  fallito "diritti della cartella del programma"
[ "$(stat -c '%U:%G %a' /usr/lib/zentorival/zentorival-esegui)" = "zentorival-clienti:zentorival 4750" ] ||
  fallito "diritti di zentorival-esegui"
grep -qx /etc/zentorival/installazione.ini /var/lib/dpkg/info/zentorival-explorer.conffiles ||
  fallito "il file di installazione non è un conffile"
[ -x /usr/lib/zentorival/zentorival-sessione ] || fallito "script di sessione mancante"
# The desk's "Spegni" and "Riavvia": logind asks polkit, whose rule names the kiosk account.
REGOLA=/usr/share/polkit-1/rules.d/50-zentorival.rules
[ -f "$REGOLA" ] || fallito "regola polkit mancante"
grep -q 'subject.user == "zentorival"' "$REGOLA" || fallito "regola polkit senza l'account"
grep -q '"org.freedesktop.login1.power-off"' "$REGOLA" || fallito "regola polkit senza spegnimento"
grep -q '"org.freedesktop.login1.reboot"' "$REGOLA" || fallito "regola polkit senza riavvio"
grep -q '^Exec=/usr/lib/zentorival/zentorival-sessione$' /usr/share/xsessions/zentorival-chiosco.desktop ||
  fallito "voce di sessione X"

# The installed client, as the kiosk account, reads the installed settings.
USCITA="$(cd / && runuser -u zentorival -- env -u ZENTORIVAL_INSTALLAZIONE QT_QPA_PLATFORM=offscreen \
  /usr/bin/zentorival-explorer --configurazione)"
echo "$USCITA"
grep -q '^CartellaProgramma=/var/lib/zentorival/programma$' <<<"$USCITA" ||
  fallito "--configurazione non mostra la cartella del programma installata"
# The operator station comes with the package, every library it needs among the dependencies.
[ -x /usr/bin/zentorival-gestore ] || fallito "zentorival-gestore non installato"
if ldd /usr/bin/zentorival-gestore | grep -q 'not found'; then
  fallito "zentorival-gestore: librerie mancanti"
fi
# Another account may not read the installation file.
if runuser -u nobody -- cat /etc/zentorival/installazione.ini >/dev/null 2>&1; then
  fallito "il file di installazione è leggibile da altri account"
fi

# A customer program (started by the helper, as the kiosk account starts it) cannot end a
# process of the kiosk account: here a stand-in for the client.
runuser -u zentorival -- sleep 600 &
ATTESA=$!
sleep 0.5
VITTIMA="$(pgrep -u zentorival -x sleep | head -n 1)"
[ -n "$VITTIMA" ] || fallito "processo dell'account del chiosco non partito"
if runuser -u zentorival -- /usr/lib/zentorival/zentorival-esegui /bin/kill -9 "$VITTIMA" 2>/dev/null; then
  fallito "un programma del cliente ha potuto terminare un processo del chiosco"
fi
kill -0 "$VITTIMA" || fallito "il processo del chiosco è stato terminato"
[ "$(runuser -u zentorival -- /usr/lib/zentorival/zentorival-esegui /usr/bin/id -un)" = zentorival-clienti ] ||
  fallito "il programma del cliente non gira come zentorival-clienti"
# The customers' programs get the display's authorisation the client names, as a file of the
# customers' own in their home; a file that is not one, or one the caller cannot read, is refused.
COOKIE="$(mktemp -d)"
chown zentorival "$COOKIE"
runuser -u zentorival -- xauth -q -f "$COOKIE/clienti.xauth" add :0 MIT-MAGIC-COOKIE-1 \
  0123456789abcdef0123456789abcdef
XA="$(runuser -u zentorival -- env ZENTORIVAL_XAUTH_CLIENTI="$COOKIE/clienti.xauth" \
  /usr/lib/zentorival/zentorival-esegui /usr/bin/printenv XAUTHORITY)"
[ "$XA" = /var/lib/zentorival-clienti/.zentorival-xauthority ] ||
  fallito "XAUTHORITY del programma del cliente: $XA"
[ "$(stat -c '%U %a' "$XA")" = "zentorival-clienti 600" ] ||
  fallito "diritti della copia dell'autorizzazione"
cmp -s "$XA" "$COOKIE/clienti.xauth" || fallito "copia dell'autorizzazione diversa"
for altro in /etc/zentorival/installazione.ini /etc/shadow; do
  if runuser -u zentorival -- env ZENTORIVAL_XAUTH_CLIENTI="$altro" \
    /usr/lib/zentorival/zentorival-esegui /bin/true 2>/dev/null; then
    fallito "lo starter ha accettato $altro come autorizzazione"
  fi
done
rm -rf "$COOKIE"
# The helper without arguments ends the customers' programs, not the kiosk's.
runuser -u zentorival -- /usr/lib/zentorival/zentorival-esegui /bin/sleep 600 &
sleep 0.5
pgrep -u zentorival-clienti -x sleep >/dev/null || fallito "programma del cliente non partito"
runuser -u zentorival -- /usr/lib/zentorival/zentorival-esegui
sleep 0.5
pgrep -u zentorival-clienti >/dev/null && fallito "programmi del cliente rimasti"
kill -0 "$VITTIMA" || fallito "il processo del chiosco è stato terminato"
kill "$VITTIMA"
wait "$ATTESA" 2>/dev/null || true
wait 2>/dev/null || true

# What a customer leaves goes with the helper without arguments (the client's call at every
# logout, the supervisor's after a dead client): a customer program, still running and holding
# a file open, plants files in the home (hidden, nested, in a folder it made read-only, links to
# the kiosk account's files), in the temporary folders and in System V shared memory. After the
# helper nothing of it is left, the kiosk account's files are intact and the home is the
# model again, as the next customer finds it.
CASA=/var/lib/zentorival-clienti
MODELLO=/usr/share/zentorival/casa-clienti
UID_CLIENTI="$(id -u zentorival-clienti)"
voci() { (cd "$1" && find . -mindepth 1 -printf '%y %p\n' | sort); }
casaPulita() {
  [ "$(stat -c '%U %a' "$CASA")" = "zentorival-clienti 700" ] || fallito "diritti della home dei clienti: $1"
  [ "$(voci "$CASA")" = "$(voci "$MODELLO")" ] || fallito "home dei clienti diversa dal modello: $1"
  [ -z "$(find "$CASA" -mindepth 1 \( ! -user zentorival-clienti -o -type d ! -perm 700 -o \
    ! -type d ! -perm 600 \))" ] || fallito "diritti nella home dei clienti: $1"
}
ipcDelCliente() {
  for t in shm sem msg; do
    awk -v u="$UID_CLIENTI" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "uid") c = i; next }
      $c == u' "/proc/sysvipc/$t"
  done
}
[ -d "$MODELLO/Scaricati" ] && [ -d "$MODELLO/.config" ] || fallito "modello della home mancante"
casaPulita "dopo l'installazione"
runuser -u zentorival -- sh -c 'echo chiosco >/var/lib/zentorival/programma/custode'
CUSTODE_TMP="$(runuser -u zentorival -- sh -c 'f="$(mktemp /tmp/zt-chiosco-XXXXXX)" &&
  echo chiosco >"$f" && echo "$f"')"
runuser -u zentorival -- /usr/lib/zentorival/zentorival-esegui /bin/sh -c '
  set -e
  echo segreto >"$HOME/.nascosto"
  mkdir -p "$HOME/a/b/c" "$HOME/.config/programma" "$HOME/chiusa/dentro"
  echo segreto >"$HOME/a/b/c/file"
  echo segreto >"$HOME/Scaricati/pagina.pdf"
  echo segreto >"$HOME/.config/programma/impostazioni"
  echo segreto >"$HOME/chiusa/dentro/file"
  chmod 0500 "$HOME/chiusa/dentro" "$HOME/chiusa"
  ln -s /var/lib/zentorival/programma/custode "$HOME/collegamento"
  ln -s /var/lib/zentorival/programma "$HOME/cartella-collegata"
  ln -s "$1" /tmp/zt-cliente-collegamento
  echo segreto >/tmp/zt-cliente-file
  mkdir -p /tmp/zt-cliente-cartella/sotto /var/tmp/zt-cliente-cartella
  echo segreto >/tmp/zt-cliente-cartella/sotto/file
  echo segreto >/var/tmp/zt-cliente-cartella/file
  echo segreto >/dev/shm/zt-cliente-memoria
  ipcmk -M 4096 >/dev/null
  ipcmk -S 1 >/dev/null
  ipcmk -Q >/dev/null
  exec 3>/dev/shm/zt-cliente-aperto
  echo pronto >"$HOME/.pronto"
  exec sleep 600
' sh "$CUSTODE_TMP" &
PIANTATORE=$!
for _ in $(seq 300); do [ -e "$CASA/.pronto" ] && break; sleep 0.1; done
[ -e "$CASA/.pronto" ] || fallito "il programma del cliente non ha lasciato i suoi file"
[ -n "$(ipcDelCliente)" ] || fallito "memoria condivisa del cliente non creata"
[ -e /dev/shm/zt-cliente-aperto ] || fallito "file aperto del cliente non creato"
runuser -u zentorival -- /usr/lib/zentorival/zentorival-esegui || fallito "pulizia non riuscita"
wait "$PIANTATORE" 2>/dev/null || true
pgrep -u zentorival-clienti >/dev/null && fallito "programmi del cliente rimasti dopo la pulizia"
RIMASTO="$(find /tmp /var/tmp /dev/shm -mindepth 1 -maxdepth 1 -user zentorival-clienti)"
[ -z "$RIMASTO" ] || fallito "file del cliente rimasti: $RIMASTO"
[ -z "$(ipcDelCliente)" ] || fallito "IPC del cliente rimasti: $(ipcDelCliente)"
casaPulita "dopo la pulizia"
[ "$(cat /var/lib/zentorival/programma/custode)" = chiosco ] || fallito "file del chiosco toccato"
[ "$(cat "$CUSTODE_TMP")" = chiosco ] || fallito "file del chiosco in /tmp toccato"
[ -d /var/lib/zentorival/programma ] || fallito "cartella del chiosco toccata"
rm -f "$CUSTODE_TMP" /var/lib/zentorival/programma/custode

# Chromium under the customers' account: the installed starter runs it for a program of the
# kiosk account (a test program standing in for the client, copied where that account may run
# it): every browser process is the customers', the profile is theirs only, the DevTools pipe
# works, a kill from their account cannot reach the program, the profile goes with the browser.
[ "$(stat -c '%U %a' /etc/chromium/policies/managed/zentorival.json)" = "root 644" ] ||
  fallito "politiche di Chromium non installate"
# The browser's opener, first on its PATH: run as the customers' account it opens nothing.
grep -qx 'ApritoreBrowser=/usr/lib/zentorival/browser' /etc/zentorival/installazione.ini ||
  fallito "apritore del browser non impostato"
[ "$(stat -c '%U %a' /usr/lib/zentorival/browser/xdg-open)" = "root 755" ] ||
  fallito "apritore del browser non installato"
APERTO="$(mktemp -d)"
chmod 0777 "$APERTO"
printf '#!/bin/sh\ntouch "$0.aperto"\n' >"$APERTO/scaricato.sh"
chmod 0755 "$APERTO/scaricato.sh"
if runuser -u zentorival-clienti -- env PATH=/usr/lib/zentorival/browser:/usr/bin:/bin \
  xdg-open "$APERTO/scaricato.sh" 2>/dev/null; then
  fallito "l'apritore del browser ha aperto un file"
fi
[ ! -e "$APERTO/scaricato.sh.aperto" ] || fallito "file scaricato eseguito"
rm -rf "$APERTO"
PROVA="$(mktemp -d)"
chmod 0755 "$PROVA"
install -m 0755 "$ZT_BIN_DIR/zt_browser_clienti" "$PROVA/"
LIMITE_BROWSER=600
STATO=0
(cd / && timeout -k 10 "$LIMITE_BROWSER" runuser -u zentorival -- env QT_QPA_PLATFORM=offscreen \
  ZT_AVVIO_CLIENTI=/usr/lib/zentorival/zentorival-esegui "$PROVA/zt_browser_clienti") || STATO=$?
if [ "$STATO" != 0 ]; then
  rm -rf "$PROVA"
  [ "$STATO" != 124 ] || fallito "Chromium sotto l'account dei clienti: oltre $LIMITE_BROWSER s"
  fallito "Chromium sotto l'account dei clienti"
fi
rm -rf "$PROVA"
ls -A /var/lib/zentorival-clienti | grep -q '^zentorival-chromium-' &&
  fallito "profili del browser rimasti"

# Purge: nothing left.
trap - EXIT
dpkg --purge zentorival-explorer
dpkg -s zentorival-explorer >/dev/null 2>&1 && fallito "pacchetto ancora registrato"
for account in zentorival zentorival-clienti; do
  getent passwd "$account" >/dev/null && fallito "account $account rimasto"
  getent group "$account" >/dev/null && fallito "gruppo $account rimasto"
done
dpkg-statoverride --list | grep -q zentorival && fallito "stat override rimasti"
RIMASTI=""
while IFS= read -r f; do
  case "$f" in /. | /usr | /usr/* | /etc | /etc/chromium | /etc/chromium/* | /var | /var/lib)
    [ -d "$f" ] && continue ;;
  esac
  [ -e "$f" ] && RIMASTI+="$f "
done <<<"$FILE_INSTALLATI"
for f in /etc/zentorival /var/lib/zentorival /var/lib/zentorival-clienti /usr/lib/zentorival \
  /usr/share/zentorival /usr/share/doc/zentorival-explorer; do
  [ -e "$f" ] && RIMASTI+="$f "
done
[ -z "$RIMASTI" ] || fallito "rimasti dopo la rimozione: $RIMASTI"
echo "Pacchetto installato, provato e rimosso senza residui."
