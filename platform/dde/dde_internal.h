// The built-in services of the DDE floor.
#pragma once

#include <platform/dde.h>

#include <optional>
#include <string>

namespace platform::dde {

// The Program Manager service, or none when the user has no applications
// folder to keep groups in.
std::optional<Service> ProgramManagerService();

}  // namespace platform::dde
