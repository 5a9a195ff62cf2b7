#!/usr/bin/env python3
"""Checks that the CMake graph says what the code includes.

Every target must link directly each project library whose headers its files include (a link
that only comes through another library is not enough), and each of the Qt modules it includes
among QT_CONTROLLATI; and it must not link a project library or one of those Qt modules that
none of its files include. The project libraries must not link each other in a circle.

CMake itself is asked for the graph: the File API (codemodel v2) gives every target with its
files and include folders, and the Graphviz output gives each target's own link list (the File
API of CMake 3.25 only gives the dependencies with the transitive ones mixed in). A header
belongs to the library that lists it; one that no target lists belongs to the library that
lists the .cpp of the same name, or to the only library with files in its folder.

    python3 scripts/verifica-dipendenze.py [--build build]

It configures the given build folder again (quick, nothing is compiled) and exits non-zero with
one line per fault: file, include and target.
"""

import argparse
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

CLIENTE = "client-verifica-dipendenze"
# Qt modules whose direct link is checked; Core and Gui come with every Qt target anyway.
QT_CONTROLLATI = ("Widgets", "Sql", "Network", "Test")
TIPI_LIBRERIA = {"STATIC_LIBRARY", "SHARED_LIBRARY", "MODULE_LIBRARY", "OBJECT_LIBRARY",
                 "INTERFACE_LIBRARY"}
ESTENSIONI = (".h", ".hpp", ".cpp", ".cc", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def configura(sorgenti, build):
    """Asks for the codemodel and writes the Graphviz graph; returns the graph's text."""
    query = os.path.join(build, ".cmake", "api", "v1", "query", CLIENTE)
    os.makedirs(query, exist_ok=True)
    with open(os.path.join(query, "query.json"), "w", encoding="utf-8") as f:
        json.dump({"requests": [{"kind": "codemodel", "version": 2}]}, f)
    with tempfile.TemporaryDirectory() as cartella:
        dot = os.path.join(cartella, "grafo.dot")
        esito = subprocess.run(["cmake", "-S", sorgenti, "-B", build, "--graphviz=" + dot],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                               check=False)
        if esito.returncode != 0:
            sys.exit("verifica-dipendenze: cmake failed:\n" + esito.stdout)
        with open(dot, encoding="utf-8") as f:
            return f.read()


def leggi_codemodel(build):
    risposte = os.path.join(build, ".cmake", "api", "v1", "reply")
    indici = sorted(glob.glob(os.path.join(risposte, "index-*.json")))
    if not indici:
        sys.exit("verifica-dipendenze: no File API reply in " + risposte)
    with open(indici[-1], encoding="utf-8") as f:
        indice = json.load(f)
    oggetti = indice["reply"][CLIENTE]["query.json"]["responses"]
    modello = next(o for o in oggetti if o["kind"] == "codemodel")
    with open(os.path.join(risposte, modello["jsonFile"]), encoding="utf-8") as f:
        codemodel = json.load(f)
    radice = codemodel["paths"]["source"]
    bersagli = {}
    for voce in codemodel["configurations"][0]["targets"]:
        with open(os.path.join(risposte, voce["jsonFile"]), encoding="utf-8") as f:
            t = json.load(f)
        file_propri = [os.path.normpath(os.path.join(radice, s["path"]))
                       for s in t.get("sources", []) if not s.get("isGenerated")]
        cartelle = []
        for gruppo in t.get("compileGroups", []):
            for inc in gruppo.get("includes", []):
                if inc["path"] not in cartelle:
                    cartelle.append(inc["path"])
        bersagli[t["name"]] = {"tipo": t["type"], "file": file_propri, "include": cartelle}
    return radice, bersagli


def leggi_collegamenti(dot):
    """Each target's own link list: its public (solid) and private (dotted) edges; for an
    interface library (pentagon) its interface (dashed) ones, for the others these only pass on
    what the target's users get. Build-order edges to programs and custom targets are left out."""
    nodi, forme, collegati = {}, {}, {}
    for riga in dot.splitlines():
        m = re.match(r'\s*"(node\d+)" \[ label = "([^"]+)", shape = (\w+) \];', riga)
        if m:
            nodi[m.group(1)], forme[m.group(1)] = m.group(2), m.group(3)
            continue
        m = re.match(r'\s*"(node\d+)" -> "(node\d+)"(?: \[ style = (\w+) \])?', riga)
        if not m or forme.get(m.group(2)) in ("egg", "box"):
            continue
        if m.group(3) != "dashed" or forme.get(m.group(1)) == "pentagon":
            collegati.setdefault(nodi[m.group(1)], []).append(nodi[m.group(2)])
    return collegati


def moduli_qt(bersagli):
    """Maps every Qt header name (QWidget, QtWidgets/QWidget, QtWidgets) to its module."""
    radici = {os.path.dirname(c) for t in bersagli.values() for c in t["include"]
              if os.path.basename(c) == "QtCore"}
    mappa = {}
    for radice in radici:
        for cartella in glob.glob(os.path.join(radice, "Qt*")):
            modulo = os.path.basename(cartella)[2:]
            mappa.setdefault("Qt" + modulo, modulo)
            for intestazione in os.listdir(cartella):
                if "." not in intestazione:
                    mappa.setdefault(intestazione, modulo)
                    mappa.setdefault("Qt%s/%s" % (modulo, intestazione), modulo)
    return mappa


class Verifica:
    def __init__(self, radice, build, bersagli, collegati):
        self.radice = radice
        self.build = build
        self.bersagli = bersagli
        self.collegati = collegati
        self.librerie = {n for n, t in bersagli.items() if t["tipo"] in TIPI_LIBRERIA}
        self.elencato_da = {}
        for nome, t in bersagli.items():
            for f in t["file"]:
                self.elencato_da.setdefault(f, set()).add(nome)
        self.qt = moduli_qt(bersagli)
        # Where an interface library's headers are looked for: it compiles nothing itself.
        self.tutte_le_cartelle = []
        for t in bersagli.values():
            for c in t["include"]:
                if self.nel_progetto(c) and c not in self.tutte_le_cartelle:
                    self.tutte_le_cartelle.append(c)
        self.errori = []
        self.inclusi = {}

    def relativo(self, percorso):
        return os.path.relpath(percorso, self.radice)

    def proprietari(self, percorso):
        """The libraries a file belongs to, and the programs that list it."""
        elenco = self.elencato_da.get(percorso, set())
        librerie = elenco & self.librerie
        if librerie or elenco:
            return librerie, elenco - librerie
        base, _ = os.path.splitext(percorso)
        for estensione in (".cpp", ".cc", ".c"):
            gemello = self.elencato_da.get(base + estensione, set())
            if gemello:
                return gemello & self.librerie, gemello - self.librerie
        cartella = os.path.dirname(percorso)
        vicine = {n for f, nomi in self.elencato_da.items() if os.path.dirname(f) == cartella
                  for n in nomi}
        if len(vicine & self.librerie) == 1:
            return vicine & self.librerie, set()
        return set(), vicine - self.librerie

    def risolvi(self, nome, da_file, cartelle):
        for cartella in [os.path.dirname(da_file)] + cartelle:
            candidato = os.path.normpath(os.path.join(cartella, nome))
            if os.path.isfile(candidato):
                return candidato
        return None

    def nel_progetto(self, percorso):
        return percorso == self.radice or percorso.startswith(self.radice + os.sep)

    def controlla(self, nome):
        t = self.bersagli[nome]
        diretti = set(self.collegati.get(nome, []))
        usati = set()
        cartelle = [c for c in t["include"] if self.nel_progetto(c)]
        if t["tipo"] == "INTERFACE_LIBRARY":
            cartelle = self.tutte_le_cartelle
        da_leggere, letti = list(t["file"]), set()
        while da_leggere:
            percorso = da_leggere.pop()
            if percorso in letti or not percorso.endswith(ESTENSIONI):
                continue
            letti.add(percorso)
            with open(percorso, encoding="utf-8", errors="replace") as f:
                righe = f.readlines()
            for numero, riga in enumerate(righe, 1):
                m = INCLUDE.match(riga)
                if not m:
                    continue
                dove = "%s:%d" % (self.relativo(percorso), numero)
                incluso = m.group(2)
                if incluso.endswith(".moc") or os.path.basename(incluso).startswith("ui_"):
                    continue  # written by moc and uic into the build folder
                if m.group(1) == "<":
                    modulo = self.qt.get(incluso)
                    if modulo in QT_CONTROLLATI:
                        usati.add("Qt6::" + modulo)
                        if "Qt6::" + modulo not in diretti:
                            self.errore(nome, dove, "<%s>" % incluso,
                                        "needs Qt6::%s linked directly" % modulo)
                    continue
                trovato = self.risolvi(incluso, percorso, cartelle)
                if trovato is None:
                    self.errore(nome, dove, '"%s"' % incluso, "is not found in its folder "
                                "nor in the target's include folders")
                    continue
                if not self.nel_progetto(trovato) or trovato.startswith(self.build + os.sep):
                    continue
                librerie, programmi = self.proprietari(trovato)
                if nome in librerie or nome in programmi:
                    da_leggere.append(trovato)
                elif not librerie:
                    altri = " (listed only by the programs %s)" % ", ".join(sorted(programmi)) \
                        if programmi else ""
                    self.errore(nome, dove, '"%s"' % incluso,
                                "belongs to no library%s" % altri)
                elif len(librerie) > 1:
                    self.errore(nome, dove, '"%s"' % incluso, "is listed by several libraries: "
                                + ", ".join(sorted(librerie)))
                else:
                    libreria = next(iter(librerie))
                    usati.add(libreria)
                    if libreria not in diretti:
                        self.errore(nome, dove, '"%s"' % incluso,
                                    "belongs to %s, which the target does not link directly"
                                    % libreria)
        self.inclusi[nome] = usati
        controllati = self.librerie | {"Qt6::" + m for m in QT_CONTROLLATI}
        for libreria in sorted((diretti & controllati) - usati):
            self.errori.append("%s: links %s, but none of its files includes it"
                               % (nome, libreria))

    def errore(self, nome, dove, incluso, motivo):
        self.errori.append("%s: %s includes %s, which %s" % (nome, dove, incluso, motivo))

    def cerchi(self):
        """Libraries that reach themselves through their own links."""
        for partenza in sorted(self.librerie):
            visti, frontiera = set(), list(self.collegati.get(partenza, []))
            while frontiera:
                n = frontiera.pop()
                if n == partenza:
                    self.errori.append("%s: reaches itself through its links" % partenza)
                    break
                if n in visti or n not in self.librerie:
                    continue
                visti.add(n)
                frontiera.extend(self.collegati.get(n, []))


def main():
    sorgenti = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(sorgenti, "build"),
                        help="the configured build folder (default: build)")
    parser.add_argument("--mostra", action="store_true",
                        help="also print, per target, the libraries its files include")
    argomenti = parser.parse_args()
    build = os.path.abspath(argomenti.build)
    dot = configura(sorgenti, build)
    radice, bersagli = leggi_codemodel(build)
    verifica = Verifica(os.path.realpath(radice), os.path.realpath(build), bersagli, leggi_collegamenti(dot))
    controllati = sorted(n for n, t in bersagli.items() if t["tipo"] != "UTILITY")
    for nome in controllati:
        verifica.controlla(nome)
    verifica.cerchi()
    if argomenti.mostra:
        for nome in sorted(verifica.inclusi):
            print("%s includes: %s" % (nome, " ".join(sorted(verifica.inclusi[nome]))))
    if verifica.errori:
        print("\n".join(verifica.errori))
        print("verifica-dipendenze: %d faults in the CMake graph" % len(verifica.errori))
        return 1
    print("verifica-dipendenze: every target links what its files include (%d targets)"
          % len(controllati))
    return 0


if __name__ == "__main__":
    sys.exit(main())
