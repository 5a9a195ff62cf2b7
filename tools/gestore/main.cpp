// zentorival-gestore: the operator station at the shop's desk.
#include "tools/gestore/AvvioGestore.h"

int main(int argc, char* argv[]) {
    return zt::avviaGestore(argc, argv);
}
