// The services the session layer asks of the program around it that the
// frame's libraries give: the button pad of the pad library, the keyboard
// map record and the file-name dialog of the configuration commands.
#include "tnapp.h"

#include "session_calls.h"

#include "tnhost.h"

#include <platform/win32.h>
#include <tvkeypad.h>
#include <tvtoolbox.h>

namespace {

class CFrameTnHost : public TnHost {
public:
    int BPButtonPadIsFlag(HWND pad, int flag) override { return pad != nullptr ? ::BPButtonPadIsFlag(pad, flag) : 0; }
    void BPInitTables(HWND pad, void* keyboardMap) override {
        if (pad != nullptr) ::BPInitTables(pad, static_cast<KMMAP*>(keyboardMap));
    }
    void BPGetConfiguration(HWND pad, const char* path, const char* suffix, int mode, int shown) override {
        if (pad != nullptr) ::BPGetConfiguration(pad, path, suffix, mode, shown);
    }
    void* KEYBOARD_MapRecord() override { return ::KEYBOARD_MapRecord(); }
    // The chosen file in `path`; ticking the dialog's icon box also makes a
    // program item that starts the program on that file.
    bool TNCFG_AskFileName(HWND window, char* path, int size) override {
        return ::TV_DlgIcon(window, "-f %s", "Telnet", 0x1000, path, size) != 0;
    }
};

CFrameTnHost gFrameHost;

}  // namespace

void TNAPP_InstallFrameHost() { TN_SetHost(&gFrameHost); }
