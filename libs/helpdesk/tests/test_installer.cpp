// helpdesk-testsetup: an installer as the installer functions start one.
// It waits for WM_USER on its main thread, registers with the setup-script
// library over the scripts in a folder, puts a program item on the desktop,
// shows its installer window while it works, and leaves a clean-up process
// whose window stays a while after the installer has ended.
//
//   helpdesk-testsetup FOLDER [ITEM-COMMAND]   the installer
//   helpdesk-testsetup --cleanup MS            the clean-up, MS milliseconds
//
// What it saw goes to HKEY_CURRENT_USER\Software\Tarvic\TestSetup.
#include <helpdesk/wizard.h>
#include <platform/win32.h>
#include <tvtoolbox.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kRecordKey = "Software\\Tarvic\\TestSetup";
constexpr UINT_PTR kGiveUpTimer = 1;
constexpr UINT kWaitForUserMs = 10000;

void Record(const char* name, const std::string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kRecordKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

HWND ClassWindow(const char* cls, const char* title) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = cls;
    RegisterClassA(&wc);
    return CreateWindowExA(0, cls, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

// Serves the queue for `ms` milliseconds.
void Pump(DWORD ms) {
    const DWORD end = GetTickCount() + ms;
    for (;;) {
        const LONG left = static_cast<LONG>(end - GetTickCount());
        if (left <= 0) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
}

int Cleanup(DWORD ms) {
    HWND window = ClassWindow(kCleanupWindowClass, "Removing set-up files");
    if (window == nullptr) return 1;
    Pump(ms);
    DestroyWindow(window);
    return 0;
}

int Install(const std::string& folder, const std::string& itemCommand) {
    HWND window = ClassWindow(kInstallerWindowClass, "Test set-up");
    if (window == nullptr) return 1;
    // The starter's WM_USER comes to the thread, not to a window.
    SetTimer(nullptr, kGiveUpTimer, kWaitForUserMs, nullptr);
    MSG msg;
    bool told = false;
    while (!told && GetMessageA(&msg, nullptr, 0, 0)) {
        if (msg.hwnd == nullptr && msg.message == WM_USER) told = true;
        else if (msg.hwnd == nullptr && msg.message == WM_TIMER) break;
        else DispatchMessageA(&msg);
    }
    Record("Told", told ? "yes" : "no");

    HMODULE setup = LoadLibraryA((folder + "\\libtvsetupreg.so").c_str());
    auto reg = setup ? reinterpret_cast<HRESULT(WINAPI*)()>(GetProcAddress(setup, "DllRegisterServer")) : nullptr;
    Record("Registered", reg != nullptr && reg() == 0 ? "yes" : "no");
    if (setup) FreeLibrary(setup);

    const bool item = TV_pmCreateGroup("Tarvic Test", nullptr) != 0 &&
                      TV_pmAddItem(itemCommand.c_str(), "Test Item", nullptr, 0, 0, 0, 0) != 0;
    Record("Item", item ? "yes" : "no");

    // The clean-up outlives the installer; it is seen before this ends.
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string line = std::string("\"") + self + "\" --cleanup 500";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        for (int i = 0; i < 200 && FindWindowA(kCleanupWindowClass, nullptr) == nullptr; ++i) Pump(25);
    }
    Pump(100);
    DestroyWindow(window);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--cleanup") == 0) return Cleanup(static_cast<DWORD>(std::atoi(argv[2])));
    if (argc < 2) return 2;
    return Install(argv[1], argc > 2 ? argv[2] : "C:\\TARVIC\\TELNET.EXE");
}
