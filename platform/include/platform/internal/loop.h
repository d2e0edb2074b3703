// The message loop's services for the other parts of the floor: descriptors
// watched by the loop's single poll(), wake-ups from other threads, and the
// tick clock that timers and message times follow.
//
// A descriptor is registered on the calling thread's loop; its callback runs
// on that thread from inside GetMessage, PeekMessage, WaitMessage or any
// modal loop, at the point where the loop would otherwise wait. Callbacks
// usually post window messages (socket notifications, serial events, input
// from the presenter).
#pragma once

#include <platform/types.h>

#include <functional>

namespace platform::loop {

// Called with the descriptor and the poll() events that occurred.
using FdCallback = std::function<void(int fd, short revents)>;

// Watches `fd` for `events` (POLLIN, POLLOUT ...) on the calling thread's
// loop. Returns a registration id (> 0), or 0 when fd is negative or the
// callback empty. One descriptor may be registered more than once.
TV_INTERNAL int RegisterFd(int fd, short events, FdCallback callback);

// The same for a descriptor that is no reason for a loop to wait: the floor's
// own endpoint for other processes, which every window process has. A loop
// under the simulated clock with nothing but quiet descriptors still counts
// as stuck.
TV_INTERNAL int RegisterQuietFd(int fd, short events, FdCallback callback);

// Changes the events a registration waits for (0 pauses it).
TV_INTERNAL bool SetFdEvents(int id, short events);

// Ends a registration; safe from inside its own callback.
TV_INTERNAL bool UnregisterFd(int id);

// Wakes the loop of thread `threadId` (0: every loop) from any thread, so that
// it re-examines its queue. PostMessage and PostThreadMessage do this.
TV_INTERNAL void Wake(DWORD threadId);

// Runs the registered callbacks whose descriptors are ready, waiting at most
// `timeoutMs` (0: do not wait). Returns how many callbacks ran.
TV_INTERNAL int PollDescriptors(int timeoutMs);

// ---- The tick clock ----------------------------------------------------------
// Milliseconds since an arbitrary start, wrapping at 2^32 as GetTickCount
// does. In simulated mode the clock moves only when told to, so timers and
// caret blinking can be driven by tests without sleeping; a loop that would
// wait for nothing but a timer then jumps the clock to that timer's due time.
TV_INTERNAL DWORD TickCount();
TV_INTERNAL void SetSimulatedClock(bool simulated);
TV_INTERNAL bool IsClockSimulated();
TV_INTERNAL void AdvanceClock(DWORD ms);

}  // namespace platform::loop
