#include "common.h"
namespace platform::comctl {
void RegisterToolbarClass() {}
void RegisterToolTipClass() {}
void RegisterStatusClass() {}
void RegisterProgressClass() {}
void RegisterUpDownClass() {}
void RegisterHeaderClass() {}
}
