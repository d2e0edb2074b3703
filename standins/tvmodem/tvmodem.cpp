// Keeps its modems in a profile file: one section per port ("COM1" ...)
// in TVMODEM.INI (the Windows folder) whose keys are the modem's strings,
// by name or by parameter number, and which the modem dialog edits. A port
// without a section has no modem: every parameter text is empty. The
// default serial parameters are kept in memory for the life of the process.
#include <tvmodem.h>

#include <platform/win32.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::vector<unsigned char> gDefaults;
HINSTANCE gModule;

BOOL WINAPI ModemMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) gModule = instance;
    return TRUE;
}

// What the library keeps at the start of the caller's modem record.
struct ModemHeader {
    uint32_t magic;
    int32_t port;
};
constexpr uint32_t kMagic = 0x4D444D54;  // "TMDM"

struct Named {
    int parameter;
    const char* key;
};
constexpr Named kNames[] = {{258, "Init"},    {259, "AutoAnswer"}, {260, "HangUp"},    {261, "MaxSpeed"},
                            {265, "Connect"}, {268, "NoCarrier"},  {269, "Busy"},      {271, "Error"},
                            {273, "NoDialTone"}};

const char* KeyOf(int parameter) {
    for (const Named& n : kNames)
        if (n.parameter == parameter) return n.key;
    return nullptr;
}

void Section(int port, char* section, size_t size) { std::snprintf(section, size, "COM%d", port); }

// The dialog's fields are the parameters' numbers.
INT_PTR CALLBACK ModemProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        char caption[32];
        std::snprintf(caption, sizeof caption, "Modem on COM%d", static_cast<int>(lParam));
        SetWindowTextA(dialog, caption);
        std::vector<unsigned char> modem(TVMODEM_RECORD_SIZE);
        TVModemInitModemStruct(static_cast<int>(lParam), modem.data(), 0);
        for (const Named& n : kNames) {
            char text[256];
            TVModemGetCurModemParam(modem.data(), n.parameter, text, sizeof text);
            SetDlgItemTextA(dialog, n.parameter, text);
        }
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDOK) {
        char section[16];
        Section(static_cast<int>(GetWindowLongPtrA(dialog, DWLP_USER)), section, sizeof section);
        for (const Named& n : kNames) {
            char text[256] = "";
            GetDlgItemTextA(dialog, n.parameter, text, sizeof text);
            WritePrivateProfileStringA(section, n.key, text[0] ? text : nullptr, TVMODEM_PROFILE);
        }
        EndDialog(dialog, 1);
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

TV_MODULE_ENTRY(ModemMain);

int TVModemInitModemStruct(int port, void* modem, int) {
    if (!modem) return 0;
    std::memset(modem, 0, TVMODEM_RECORD_SIZE);
    ModemHeader header{kMagic, port};
    std::memcpy(modem, &header, sizeof header);
    return 1;
}

int TVModemSelectModem(HWND window, void* modem) {
    if (!modem) return 0;
    ModemHeader header{};
    std::memcpy(&header, modem, sizeof header);
    if (header.magic != kMagic || header.port <= 0) return 0;
    // A library linked at build time is attached at the first module call.
    if (!gModule) GetModuleHandleA(nullptr);
    return DialogBoxParamA(gModule, "MODEM", window, ModemProc, header.port) == 1 ? 1 : 0;
}

int TVModemGetCurModemParam(void* modem, int parameter, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    if (!modem) return 0;
    ModemHeader header{};
    std::memcpy(&header, modem, sizeof header);
    // Port 0 is the default modem, which has no strings of its own.
    if (header.magic != kMagic || header.port <= 0) return 0;
    char section[16];
    Section(header.port, section, sizeof section);
    DWORD n = 0;
    if (const char* key = KeyOf(parameter)) {
        n = GetPrivateProfileStringA(section, key, "", buffer, static_cast<DWORD>(size), TVMODEM_PROFILE);
    }
    if (n == 0) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", parameter);
        n = GetPrivateProfileStringA(section, number, "", buffer, static_cast<DWORD>(size), TVMODEM_PROFILE);
    }
    return static_cast<int>(n);
}

int MDM_SetDefaultSerialParams(const void* serial, int size) {
    if (!serial || size <= 0) return 0;
    const auto* bytes = static_cast<const unsigned char*>(serial);
    gDefaults.assign(bytes, bytes + size);
    return 1;
}

int MDM_GetDefaultSerialParams(void* serial, int size) {
    if (!serial || size <= 0 || gDefaults.empty()) return 0;
    std::memcpy(serial, gDefaults.data(), static_cast<size_t>(size) < gDefaults.size() ? size : gDefaults.size());
    return 1;
}
