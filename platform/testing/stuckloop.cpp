#include "pertest.h"

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace tvtest {
namespace {

void ReportStuckLoop() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "(no test)";
    std::fprintf(stderr,
                 "[  FAILED  ] %s: a message loop waits with nothing that could ever wake it (no message, input, "
                 "timer, scheduled call, watched descriptor or other thread): end the modal loop from the test "
                 "(Driver::Later) or answer it\n",
                 name.c_str());
    std::fflush(nullptr);
    // Not through exit: the loop holds the window floor's lock, and the
    // sandbox stays for a look at what the test left.
    _exit(1);
}

}  // namespace

void FailStuckLoops() { platform::testing::SetStuckLoopHandler(ReportStuckLoop); }

}  // namespace tvtest
