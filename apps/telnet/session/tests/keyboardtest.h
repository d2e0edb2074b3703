// A session with a real VT100 emulator, a main window and a terminal view
// that hands its key messages to the keyboard translation as the view does,
// and a host on a loopback TCP connection that receives what is typed.
#pragma once

#include "emulation_neighbours.h"
#include "loopbackhost.h"
#include "keyboard.h"
#include "keymaps.h"
#include "testhost.h"
#include "tnkbcmd.h"
#include "tnsession.h"

#include "core/emulator.h"

#include <platform/internal/user_internal.h>
#include <platform/testing/driver.h>

#include <string>
#include <vector>

// The emulator factory, as the session layer calls it (its header repeats
// the settings' emulation names).
void EMINIT_RecreateEmulator();
void EMINIT_DeleteEmulator();

namespace kbtest {

struct WindowLog {
    std::vector<UINT> commands;
    int closes = 0;
};
WindowLog& Log();

// The main window: records its commands and close requests; the view: a
// child that gives its key messages to KEYBOARD_TranslateKey and tells it
// when it loses the focus.
HWND CreateMainWindow();
HWND CreateView(HWND parent);

class KeyboardTest : public SessionTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Settings a test wants before the keyboard and the emulator start.
    virtual void BeforeSession() {}

    // Feeds host bytes to the emulator.
    void FromHost(const std::string& bytes);
    // A key press and release with its scan code as the keyboard reports it.
    void Press(UINT vk) {
        platform::user::InjectKey(vk, true);
        platform::user::InjectKey(vk, false);
        drive.Idle();
    }
    void Down(UINT vk, UINT scan = 0, bool extended = false) {
        platform::user::InjectKey(vk, true, scan, extended);
        drive.Idle();
    }
    void Up(UINT vk, UINT scan = 0, bool extended = false) {
        platform::user::InjectKey(vk, false, scan, extended);
        drive.Idle();
    }
    void SetToggle(int vk, bool on);
    void SetSetting(UINT id, int value) { PORTING_SetSetting(id, &value); }
    void SetConnected(bool on) { TN_SessionFlags(nullptr, on ? TNSF_SET : TNSF_CLEAR, TNS_CONNECTED); }
    // Writes `text` as a map file on drive C and names it for the current
    // emulation in section KEYBOARD of a configuration file.
    void UseMapFile(const std::string& text);
    // Switches the emulation and loads its map as the program does.
    void UseEmulation(int type);

    platform::testing::Driver drive;
    TNSESSION* session = nullptr;
    HWND mainWindow = nullptr;
    HWND view = nullptr;
    LoopbackHost peer;
};

}  // namespace kbtest
