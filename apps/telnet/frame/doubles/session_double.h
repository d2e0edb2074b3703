// What tests see of the session layer's stand-in: a record of the calls the
// frame made and a hook run where the session would read its settings.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Every call of a stand-in function, by name, in order.
std::vector<std::string>& SESSIONDOUBLE_Calls();
// Run by TNINIT_StartSession after it read the command line.
extern std::function<void()> SESSIONDOUBLE_OnStart;
// What TN_QueryClose answers (1 allows the close).
extern int SESSIONDOUBLE_AllowClose;
// What TN_OnIdleWork answers (0: more data remains).
extern int SESSIONDOUBLE_IdleWorkDone;
// What TN_RegisterSessionName answers.
extern int SESSIONDOUBLE_RegisterStatus;
