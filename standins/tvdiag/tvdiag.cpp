// Looks at COM1 to COM4: a port is present when its device opens; a modem
// on it is found by "AT\r" drawing "OK", tried from the highest speed down.
#include <tvdiag.h>

#include <platform/win32.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

constexpr DWORD kSpeeds[] = {115200, 57600, 38400, 19200, 9600, 4800, 2400, 1200, 600, 300};
// How long a modem has to answer at one speed.
constexpr DWORD kAnswerMs = 300;

bool Answers(HANDLE h, DWORD speed) {
    DCB d{};
    if (!GetCommState(h, &d)) return false;
    d.BaudRate = speed;
    d.ByteSize = 8;
    d.Parity = NOPARITY;
    d.fParity = 0;
    d.StopBits = ONESTOPBIT;
    d.fOutX = d.fInX = 0;
    d.fOutxCtsFlow = d.fOutxDsrFlow = 0;
    d.fDtrControl = DTR_CONTROL_ENABLE;
    d.fRtsControl = RTS_CONTROL_ENABLE;
    if (!SetCommState(h, &d)) return false;
    PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
    COMMTIMEOUTS t{MAXDWORD, 0, 0, 0, kAnswerMs};
    SetCommTimeouts(h, &t);
    DWORD done = 0;
    if (!WriteFile(h, "AT\r", 3, &done, nullptr) || done != 3) return false;
    // Real time: a test's simulated clock must not stretch the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
    std::string got;
    // Each wait is short, so the answer is seen as soon as it comes.
    COMMTIMEOUTS wait{MAXDWORD, MAXDWORD, 20, 0, kAnswerMs};
    SetCommTimeouts(h, &wait);
    while (std::chrono::steady_clock::now() < end) {
        char buf[64];
        if (!ReadFile(h, buf, sizeof buf, &done, nullptr)) return false;
        got.append(buf, done);
        if (got.find("OK") != std::string::npos) return true;
        if (got.size() > 256) got.erase(0, got.size() - 16);
    }
    return false;
}

}  // namespace

int TVDiagnoseSerialPorts(HWND, void* ports, int) {
    if (!ports) return 0;
    TVDIAG_PORT found[TVDIAG_PORT_COUNT] = {};
    int present = 0;
    for (int i = 0; i < TVDIAG_PORT_COUNT; ++i) {
        std::string name = "\\\\.\\COM" + std::to_string(i + 1);
        HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;
        found[i].Present = 1;
        ++present;
        for (DWORD speed : kSpeeds)
            if (Answers(h, speed)) {
                found[i].Speed = speed;
                break;
            }
        CloseHandle(h);
    }
    std::memcpy(ports, found, sizeof found);
    return present;
}
