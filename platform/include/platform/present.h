// The presenter: shows the process's visible top-level windows in real
// desktop windows and feeds the desktop's input back as messages. Programs
// that want a screen call Start() once on their user-interface thread;
// without a display (no DISPLAY or WAYLAND_DISPLAY), or with
// TARVIC_PRESENTER=off in the environment, they keep running headless.
#pragma once

#include <platform/types.h>

namespace platform::present {

// True when a desktop connection is up (or already was).
TV_INTERNAL bool Start();
// Closes every desktop window and the connection.
TV_INTERNAL void Stop();
TV_INTERNAL bool Active();
// Shows the pending changes (the loop does this when it would wait); within
// a frame interval of the last frame they wait for the frame timer instead.
TV_INTERNAL void Flush();
// Handles desktop events already queued (the loop does this too).
TV_INTERNAL void Pump();
// The desktop window that shows `hwnd`, as the windowing system's id (an
// X11 window id), 0 when none; tests use it to aim real input.
TV_INTERNAL unsigned long DesktopWindowId(HWND hwnd);

}  // namespace platform::present
