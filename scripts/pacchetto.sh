#!/usr/bin/env bash
# Builds the Debian package of the kiosk installation: build/zentorival-explorer_<version>_<arch>.deb
#
#   bash scripts/pacchetto.sh            builds the programs first (scripts/compila.sh)
#   ZT_SENZA_COMPILARE=1 bash scripts/pacchetto.sh   packages the programs already in build/bin
#
# What goes where (and why) is described in docs/chiosco.md. Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
RADICE="$PWD"
[ "${ZT_SENZA_COMPILARE:-0}" = 1 ] || bash scripts/compila.sh >&2

NOME=zentorival-explorer
VERSIONE="$(sed -n 's/^project(ZentorivalExplorer VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
ARCH="$(dpkg --print-architecture)"
BIN="$RADICE/build/bin"
LAVORO="$RADICE/build/pacchetto"
STAGE="$LAVORO/radice"
DEB="$RADICE/build/${NOME}_${VERSIONE}_${ARCH}.deb"
# Reproducible dates: the last commit's.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}"

rm -rf "$LAVORO"
mkdir -p "$STAGE/DEBIAN"
umask 022

# Programs: the client, the operator station and the administrator's tools in /usr/bin; the
# kiosk's own pieces, which nobody runs by hand, in /usr/lib/zentorival.
install -d "$STAGE/usr/bin" "$STAGE/usr/lib/zentorival" "$STAGE/usr/sbin"
for p in zentorival-explorer zentorival-archivio zentorival-manager zentorival-gestore; do
  install -m 0755 "$BIN/$p" "$STAGE/usr/bin/$p"
done
install -m 0755 "$BIN/zentorival-supervisore" "$STAGE/usr/lib/zentorival/"
install -m 0755 "$BIN/zentorival-esegui" "$STAGE/usr/lib/zentorival/"
# The print modules the client loads when a session first looks at the print queue.
install -m 0644 "$BIN/../lib/zentorival/libzentorival-cups.so" \
  "$BIN/../lib/zentorival/libzentorival-pagine.so" "$STAGE/usr/lib/zentorival/"
install -m 0755 dist/chiosco/zentorival-sessione "$STAGE/usr/lib/zentorival/"
install -m 0755 dist/chiosco/zentorival-chiosco-autologin "$STAGE/usr/sbin/"
strip --strip-unneeded --remove-section=.comment --remove-section=.note \
  "$STAGE"/usr/bin/zentorival-* "$STAGE/usr/lib/zentorival/zentorival-supervisore" \
  "$STAGE/usr/lib/zentorival/zentorival-esegui" "$STAGE"/usr/lib/zentorival/libzentorival-*.so

# The installation file: the shipped one, with the program folder kept out of /usr and the
# customers' programs started under their own account.
install -d "$STAGE/etc/zentorival"
sed -e 's|^\[Piattaforma\]$|&\nCartellaProgramma=/var/lib/zentorival/programma\nAvvioClienti=/usr/lib/zentorival/zentorival-esegui|' \
  dist/installazione.ini >"$STAGE/etc/zentorival/installazione.ini"
chmod 0600 "$STAGE/etc/zentorival/installazione.ini"
grep -q '^CartellaProgramma=' "$STAGE/etc/zentorival/installazione.ini"
grep -q '^AvvioClienti=' "$STAGE/etc/zentorival/installazione.ini"

# Chromium's managed policies (what keeps customers inside the web; docs/chromium.md), where
# Debian's Chromium reads them.
install -D -m 0644 dist/chromium/zentorival.json \
  "$STAGE/etc/chromium/policies/managed/zentorival.json"

# The browser's own opener, first on its PATH: downloads are opened by nothing.
install -D -m 0755 dist/chromium/browser/xdg-open "$STAGE/usr/lib/zentorival/browser/xdg-open"

# The X session and the X server settings of the kiosk.
install -D -m 0644 dist/chiosco/zentorival-chiosco.desktop \
  "$STAGE/usr/share/xsessions/zentorival-chiosco.desktop"
install -D -m 0644 dist/chiosco/xorg-chiosco.conf "$STAGE/usr/share/zentorival/xorg-chiosco.conf"

# The clean home of the customers' account: zentorival-esegui lays it anew from this model at
# every logout, once it has removed everything a customer left (docs/chiosco.md).
MODELLO="$STAGE/usr/share/zentorival/casa-clienti"
install -d -m 0755 "$MODELLO" "$MODELLO/Scaricati" "$MODELLO/Documenti" "$MODELLO/.config" \
  "$MODELLO/.cache" "$MODELLO/.local" "$MODELLO/.local/share"

# The polkit rule that lets the kiosk account switch the workstation off and restart it
# through logind when the desk asks (Debian's polkitd reads rules from here).
install -D -m 0644 dist/polkit/50-zentorival.rules \
  "$STAGE/usr/share/polkit-1/rules.d/50-zentorival.rules"

# Documentation.
DOC="$STAGE/usr/share/doc/$NOME"
install -d "$DOC"
install -m 0644 README.md "$DOC/"
install -m 0644 docs/*.md "$DOC/"
install -m 0644 dist/debian/copyright "$DOC/copyright"
sed -e "s/@VERSIONE@/$VERSIONE/" -e "s/@DATA@/$(date -R -u -d "@$SOURCE_DATE_EPOCH")/" \
  dist/debian/changelog | gzip -9n >"$DOC/changelog.gz"

# Maintainer scripts and control file.
install -m 0755 dist/debian/postinst dist/debian/postrm "$STAGE/DEBIAN/"
printf '%s\n' /etc/zentorival/installazione.ini /etc/chromium/policies/managed/zentorival.json \
  >"$STAGE/DEBIAN/conffiles"
mkdir -p "$LAVORO/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$NOME" "$NOME" >"$LAVORO/debian/control"
ESEGUIBILI=()
for f in "$STAGE"/usr/bin/zentorival-* "$STAGE"/usr/lib/zentorival/zentorival-{supervisore,esegui} \
  "$STAGE"/usr/lib/zentorival/libzentorival-*.so; do
  ESEGUIBILI+=("-e$f")
done
LIBRERIE="$(cd "$LAVORO" && dpkg-shlibdeps -O "${ESEGUIBILI[@]}" | sed -n 's/^shlibs:Depends=//p')"
[ -n "$LIBRERIE" ] || { echo "dpkg-shlibdeps non ha trovato le librerie" >&2; exit 1; }
# Qt's plug-ins (X11 platform, SQLite driver) and the programs the client starts are not seen
# by the library scan. The customer's languages need their fonts (Arabic in DejaVu, Chinese in
# WenQuanYi) and Chromium's own translations.
DIPENDENZE="$LIBRERIE, adduser, qt6-qpa-plugins, libqt6sql6-sqlite, chromium, x11-xserver-utils"
DIPENDENZE="$DIPENDENZE, chromium-l10n, fonts-dejavu-core, fonts-wqy-microhei"
# The held print queue and its server; lpadmin for the queue the package creates.
DIPENDENZE="$DIPENDENZE, cups-daemon, cups-client"
DIMENSIONE="$(du -sk --exclude=DEBIAN "$STAGE" | cut -f1)"
cat >"$STAGE/DEBIAN/control" <<CONTROL
Package: $NOME
Version: $VERSIONE
Architecture: $ARCH
Maintainer: Zentorival Explorer developers <sviluppo@zentorival.invalid>
Installed-Size: $DIMENSIONE
Depends: $DIPENDENZE
Recommends: pcscd, lightdm
Section: net
Priority: optional
Description: workstation client of a public internet point (kiosk)
 Zentorival Explorer turns a Linux computer into a public internet workstation:
 a locked desktop with a login window, sessions recorded and charged in the
 shop's archive, per-customer rights and a browser held inside the web.
 .
 This package installs the client as a kiosk: an X session in which a
 supervisor restarts the client and relocks the desktop if it ever ends, a
 kiosk account for the client and a customers' account for the programs
 customers start, so that those cannot end the client.
CONTROL

find "$STAGE" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
dpkg-deb --root-owner-group -Zxz --build "$STAGE" "$DEB" >&2
echo "$DEB"
