// The printers every test of the printer program sees: a private cupsd
// started for the test process, with a raw queue "hpraw" (the default) to
// a listener of the test. Without cupsd, CUPS_SERVER names no server at
// all, so that nothing ever reaches a printer of the machine.
#pragma once

#include <platform/testing/cupsd.h>

namespace hptest {

// Null when cupsd is not installed.
tvtest::PrivateCupsd* Cupsd();
tvtest::JobListener& Listener();
constexpr const char* kRawQueue = "hpraw";

}  // namespace hptest
