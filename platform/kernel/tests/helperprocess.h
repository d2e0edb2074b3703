// A second, separately started process for tests of shared objects: the test
// executable started again with TV_SYNC_HELPER naming what to do. It runs
// before the test framework (and its sandbox set-up) would, so it inherits
// the test's namespace, and exits with the action's result.
#pragma once

#include <string>
#include <sys/types.h>

namespace synctest {

// Starts the helper with the words of `action` ("count MAP N GO",
// "hold-mutex MUTEX EVENT", "add-atom NAME", "attach": use the registry and
// end normally); `extraEnv` ("NAME=value") is added to its environment. -1
// when it cannot start.
pid_t StartHelper(const std::string& action, const std::string& extraEnv = "");

}  // namespace synctest
