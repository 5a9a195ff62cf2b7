/*
 * Hands the process arguments to eseguiRigaComando and exits with its result.
 */
#include "app/RigaComando.h"

int main(int argc, char* argv[]) {
    return zt::eseguiRigaComando(argc, argv);
}
