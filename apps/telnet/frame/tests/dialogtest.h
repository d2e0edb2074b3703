// What the dialog tests share: a driver, a fresh settings store with a
// configuration file of the test's own, and a way to act inside a modal
// dialog once it is up.
#pragma once

#include "dlgutil.h"
#include "porting.h"
#include "tnsettings.h"

#include <platform/testing/driver.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tntest {

class DialogTest : public ::testing::Test {
protected:
    platform::testing::Driver drive;

    void SetUp() override {
        PORTING_ResetStore();
        PREFERIO_SetDefaults();
    }
    void TearDown() override { drive.DestroyAll(); }

    // A configuration file with `text`, named in setting 1.
    void UseConfigFile(const std::string& text) {
        tvtest::WriteHostFile(tvtest::DriveC() + "/TEST.CFG", text);
        PORTING_SetTextDirect(TNSET_CONFIGFILE, "C:\\TEST.CFG");
    }
    std::string ConfigFile() const { return tvtest::ReadHostFile(tvtest::DriveC() + "/TEST.CFG"); }

    // Runs `act` on the dialog titled `caption` once the modal loop that
    // `run` starts shows it; the act must end the dialog.
    template <typename Run>
    auto WithDialog(const char* caption, std::function<void(HWND)> act, Run run) {
        bool found = false;
        drive.Later(10, [&, caption] {
            HWND d = ::FindWindowA(nullptr, caption);
            found = d != nullptr;
            if (d) {
                act(d);
            }
        });
        auto result = run();
        EXPECT_TRUE(found) << caption;
        return result;
    }

    static void Press(HWND dialog, int id) { ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    static void SelectCombo(HWND dialog, int id, const char* text) {
        ASSERT_GE(DLG_ComboSelectText(dialog, id, text), 0) << text;
        ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
    }
    static std::string Selected(HWND dialog, int id) {
        return DLG_ComboItemText(dialog, id, DLG_ComboSelection(dialog, id));
    }
};

}  // namespace tntest
