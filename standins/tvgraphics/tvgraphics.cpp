// The graphics engine's entries the Telnet program calls so far.
#include "tvgraphics.h"

// This stand-in shows no splash window, so there is nothing to remove.
void WINAPI TVREG_DeleteSplash(void) {}
