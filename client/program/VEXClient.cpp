// The client program. The command line is not read.
#include "client/CMyApplication.h"

int main() {
    static const int instance = 0;
    return RunClient(&instance) < 0 ? 1 : 0;
}
