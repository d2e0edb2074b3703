// Finds no serial port.
#include <tvdiag.h>

int TVDiagnoseSerialPorts(HWND, int*, int) { return 0; }
