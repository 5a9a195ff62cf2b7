/*
 * Hands the arguments, without the program name, and the console streams to esegui, whose result
 * becomes the exit code.
 */
#include "Comandi.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTextStream in(stdin);
    return zt::archivio::esegui(app.arguments().mid(1), out, err, in);
}
