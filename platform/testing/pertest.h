// What the test main sets up around every test, so that a test binary run as
// a whole gives each test the same start as a process of its own would, and
// a test that would wait for ever fails instead.
#pragma once

namespace tvtest {

// Adds the listener that resets the window floor's state before each test.
void ResetStateBeforeEachTest();

// A message loop of a test left with nothing that could ever wake it (a
// modal loop the test does not end) reports the running test as failed and
// ends the process at once, rather than waiting for the runner's time-out.
void FailStuckLoops();

}  // namespace tvtest
