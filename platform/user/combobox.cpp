// The "COMBOBOX" class.
#include "controls.h"

namespace platform::user::controls {

void RegisterComboBoxClass() {}

}  // namespace platform::user::controls
