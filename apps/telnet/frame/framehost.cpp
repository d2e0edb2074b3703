// The services the session layer asks of the program around it that the
// frame's libraries give: the button pad of the pad library, the keyboard
// map record and the file-name dialog of the configuration commands.
#include "tnapp.h"

#include "dlgutil.h"
#include "serialdlg.h"
#include "session_calls.h"

#include "tnhost.h"

#include <platform/win32.h>
#include <tvctrls.h>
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
    // Written serial settings also become the modem library's defaults.
    void PREFSRL_SaveDefaultSerialParams(HWND window, const TNSERIALBLOCK* serial) override {
        ::PREFSRL_SaveDefaultSerialParams(window, serial);
    }
    int PREFSRL_DoAsyncSettings(HWND window, int mode, TNSERIALBLOCK* serial, TNDIALBLOCK* dial) override {
        return ::PREFSRL_DoAsyncSettings(window, mode, serial, dial);
    }
    int PREFSRL_LoadDefaultSerialParams(HWND window) override { return ::PREFSRL_LoadDefaultSerialParams(window); }
    int PREFSRL_DetectSerialPort(HWND window) override { return ::PREFSRL_DetectSerialPort(window); }
    // The chosen file in `path`; ticking the dialog's icon box also makes a
    // program item that starts the program on that file.
    bool TNCFG_AskFileName(HWND window, char* path, int size) override {
        return ::TV_DlgIcon(window, "-f %s", "Telnet", 0x1000, path, size) != 0;
    }
    // The profile lists are "TVListBox" windows of the controls library.
    void TVLBEmpty(HWND list) override {
        if (list != nullptr) ::TVLBEmpty(list);
    }
    void TVLBSetProfileColumns(HWND list) override { DLG_SetProfileColumns(list); }
    void TVLBAddString(HWND list, int row, int column, const char* text) override {
        if (list != nullptr) ::TVLBAddString(list, row, column, text);
    }
    int TVLBRowCount(HWND list) override {
        return list != nullptr ? static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0)) : 0;
    }
    void TVLBResort(HWND list, int column) override {
        if (list != nullptr) ::TVLBResort(list, column);
    }
    int TVLBGetSelection(HWND list) override {
        return list != nullptr ? static_cast<int>(::SendMessageA(list, LB_GETCURSEL, 0, 0)) : -1;
    }
    int TVLBGetCellData(HWND list, int row, int column, char* buffer) override {
        return list != nullptr ? ::TVLBGetCellData(list, row, column, buffer) : 0;
    }
};

CFrameTnHost gFrameHost;

}  // namespace

void TNAPP_InstallFrameHost() { TN_SetHost(&gFrameHost); }
