// A free loopback port the connection dialog takes: "Connect To" keeps
// ports within 1-32000, below the system's ephemeral range.
#pragma once

#include <string>

std::string FreeDialogPort();
