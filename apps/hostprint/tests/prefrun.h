// Runs "Printer Session Settings" modally under the test driver: `act` gets
// the dialog once it is up and must end it.
#pragma once

#include "hostprint.h"
#include "prefdlg.h"

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <functional>

namespace hptest {

inline int RunPrefDialog(platform::testing::Driver& drive, const std::function<void(HWND)>& act) {
    bool found = false;
    drive.Later(10, [&] {
        HWND d = FindWindowA(nullptr, "Printer Session Settings");
        found = d != nullptr;
        if (d) act(d);
    });
    const int result = PRT_PrefDialog(nullptr);
    EXPECT_TRUE(found);
    return result;
}

}  // namespace hptest
