// The doubles of the emulations' neighbours that the keyboard tests steer.
#pragma once

#include "core/neighbours/dbcs.h"

#include <string>

namespace kbtest {

// Where TN_SendToHost writes: a connected socket whose other end is the
// test's host, or -1 for nowhere.
void SetHostSocket(int fd);
DBCSSTATE& Dbcs();
// The last text of the status bar's terminal-type pane.
std::string& TerminalType();

}  // namespace kbtest
