// The services the session layer asks of the program around it that the
// frame's libraries give: the button pad of the pad library, the keyboard
// map record and the file-name dialog of the configuration commands.
#include "tnapp.h"

#include "serialdlg.h"
#include "session_calls.h"

#include "tnhost.h"

#include <platform/win32.h>
#include <tvkeypad.h>
#include <tvtoolbox.h>

#include <algorithm>
#include <string>
#include <vector>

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
    // The chosen file in `path`; ticking the dialog's icon box also makes a
    // program item that starts the program on that file.
    bool TNCFG_AskFileName(HWND window, char* path, int size) override {
        return ::TV_DlgIcon(window, "-f %s", "Telnet", 0x1000, path, size) != 0;
    }
    // The profile list: a list box whose rows hold their cells apart by tabs.
    void TVLBAddString(HWND list, int row, int column, const char* text) override {
        if (list == nullptr) return;
        if (column == 0) {
            ::SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
            return;
        }
        std::string line = Row(list, row) + "\t" + (text != nullptr ? text : "");
        ::SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
        ::SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(line.c_str()));
    }
    int TVLBRowCount(HWND list) override {
        return list != nullptr ? static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0)) : 0;
    }
    void TVLBResort(HWND list, int) override {
        std::vector<std::string> rows;
        for (int i = 0; i < TVLBRowCount(list); ++i) rows.push_back(Row(list, i));
        std::stable_sort(rows.begin(), rows.end(),
                         [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
        ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
        for (const std::string& r : rows) ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r.c_str()));
    }
    int TVLBGetSelection(HWND list) override {
        return list != nullptr ? static_cast<int>(::SendMessageA(list, LB_GETCURSEL, 0, 0)) : -1;
    }
    int TVLBGetCellData(HWND list, int row, int column, char* buffer) override {
        std::string line = Row(list, row);
        for (int c = 0; c < column; ++c) {
            const size_t tab = line.find('\t');
            line = tab == std::string::npos ? "" : line.substr(tab + 1);
        }
        line = line.substr(0, line.find('\t'));
        lstrcpynA(buffer, line.c_str(), 256);
        return static_cast<int>(line.size());
    }

private:
    static std::string Row(HWND list, int row) {
        const LRESULT length = ::SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
        if (length <= 0) return "";
        std::string text(static_cast<size_t>(length) + 1, '\0');
        ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(length));
        return text;
    }
};

CFrameTnHost gFrameHost;

}  // namespace

void TNAPP_InstallFrameHost() { TN_SetHost(&gFrameHost); }
