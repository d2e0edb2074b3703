// What the test main resets before every test, so that a test binary run as
// a whole gives each test the same start as a process of its own would.
#pragma once

namespace tvtest {

// Adds the listener that does it to the test framework.
void ResetStateBeforeEachTest();

}  // namespace tvtest
