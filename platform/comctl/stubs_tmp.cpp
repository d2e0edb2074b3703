/*
 * Defines three registration functions with empty bodies; calling them registers nothing.
 */
#include "common.h"
namespace platform::comctl {
void RegisterProgressClass() {}
void RegisterUpDownClass() {}
void RegisterHeaderClass() {}
}
