// The print interpreters' run until the SCS and 3270 interpreters land: the
// print buffer is taken as printed, nothing reaches the page.
#include "hostprint.h"

int PRT_InterpretStream() { return 1; }
