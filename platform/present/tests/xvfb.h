// A private Xvfb for the presenter's tests, and the loop run for real.
#pragma once

#include <platform/internal/loop.h>
#include <platform/present.h>
#include <platform/win32.h>
#include <tvtest/xvfb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace presenttest {

using tvtest::FindProgram;

// The presenter's tests run on a small screen.
struct Xvfb : tvtest::Xvfb {
    bool Start(const std::string& program) { return tvtest::Xvfb::Start(program, "800x600x24"); }
};

// Runs the loop for real until `done` holds or about `ms` pass.
template <class F>
inline bool PumpUntil(F&& done, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        platform::present::Flush();
        if (done()) return true;
        platform::loop::PollDescriptors(10);
    }
    return done();
}


}  // namespace presenttest
