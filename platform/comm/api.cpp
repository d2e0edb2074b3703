// The communications calls, the port map, and CreateFile's opener for
// "COMn" names.
#include "comm/port.h"

#include <platform/registry.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace platform::comm {

namespace {

// HKEY_LOCAL_MACHINE key whose values map ports: "COM3" the device,
// "COM3 Lines" the line-state socket.
constexpr const char* kPortKey = "Software\\Tarvic\\Platform\\Serial Ports";

// Succeeds for REG_SZ values alone and leaves *out untouched otherwise. The caller's last error is
// restored, so a failed lookup leaves no trace.
bool RegistryText(const std::string& name, std::string* out) {
    HKEY key = nullptr;
    DWORD keep = GetLastError();
    bool found = false;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPortKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char buf[1024];
        // One byte is held back because a stored string may lack its terminator, which is added
        // below. A value longer than 1023 bytes does not fit and counts as not found.
        DWORD type = 0, size = sizeof buf - 1;
        if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ) {
            buf[std::min<DWORD>(size, sizeof buf - 1)] = '\0';
            *out = buf;
            found = true;
        }
        RegCloseKey(key);
    }
    SetLastError(keep);
    return found;
}

// The shared pointer keeps the port object alive until the calling function is done with it, even
// if the handle is closed meanwhile.
std::shared_ptr<CommPort> PortOf(HANDLE h) {
    auto port = platform::kernel::LookupHandleAs<CommPort>(h);
    if (!port) SetLastError(ERROR_INVALID_HANDLE);
    return port;
}

// A null result means the name is not a port and leaves the last error alone. INVALID_HANDLE_VALUE
// means it is a port that could not be opened, with the last error giving the reason.
HANDLE OpenPort(const char* name, DWORD access, DWORD, DWORD disposition, DWORD flags) {
    int number = PortNumberOfName(name);
    if (number == 0) return nullptr;
    if (disposition != OPEN_EXISTING || (flags & FILE_FLAG_OVERLAPPED) ||
        (access & (GENERIC_READ | GENERIC_WRITE)) == 0) {
        // Ports are opened as they are, not created; overlapped I/O is not
        // offered.
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    PortPlace place = PlaceOfPort(number);
    // Happens when the environment variable or registry value exists but is empty, since
    // PlaceOfPort then does not fall back to the default device.
    if (place.device.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    int fd = tty::Open(place.device);
    if (fd < 0) {
        // Windows reports a port that is already in use as access denied, hence the mapping of
        // EBUSY.
        SetLastError(errno == EBUSY ? ERROR_ACCESS_DENIED
                     : errno == ENOENT || errno == ENXIO || errno == ENODEV ? ERROR_FILE_NOT_FOUND
                     : errno == EACCES || errno == EPERM                     ? ERROR_ACCESS_DENIED
                                                                             : ERROR_GEN_FAILURE);
        return INVALID_HANDLE_VALUE;
    }
    auto port = std::make_shared<CommPort>(fd, number);
    if (!port->Start(place)) {
        // Not a terminal device, or its far end is not there.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h = platform::kernel::InsertHandle(port);
    if (!h) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return h;
}

// Constructing the global below registers OpenPort during static initialisation, so no start-up
// code has to call it.
struct Registration {
    Registration() { platform::kernel::RegisterDeviceOpener(OpenPort); }
} gRegistration;

}  // namespace

// Returns 1 to 255, or 0 for anything that is not a port name. Case is ignored.
int PortNumberOfName(const char* name) {
    if (!name) return 0;
    const char* p = name;
    bool device = false;
    if ((p[0] == '\\' || p[0] == '/') && (p[1] == '\\' || p[1] == '/') && p[2] == '.' && (p[3] == '\\' || p[3] == '/')) {
        p += 4;
        device = true;
    }
    if (strncasecmp(p, "COM", 3) != 0) return 0;
    p += 3;
    // Refuses a bare "COM" as well as "COM0" and "COM01".
    if (*p < '1' || *p > '9') return 0;
    // The loop's limit of 1000 keeps n from overflowing on long digit strings. "COM99999" stops at
    // 9999 with a digit left over, and is refused below.
    int n = 0;
    while (*p >= '0' && *p <= '9' && n < 1000) n = n * 10 + (*p++ - '0');
    // One trailing colon is allowed, as in "COM1:".
    if (*p == ':') ++p;
    if (*p != '\0' || n > 255) return 0;
    // Without the device prefix only COM1-COM9 are device names.
    if (!device && n > 9) return 0;
    return n;
}

// The environment comes first, then the registry, then a default. The first source that names the
// device decides the lines too: with TARVIC_COM3 set, the registry's "COM3 Lines" is not
// consulted.
PortPlace PlaceOfPort(int number) {
    PortPlace place;
    const std::string com = "COM" + std::to_string(number);
    const std::string env = "TARVIC_" + com;
    if (const char* v = std::getenv(env.c_str())) {
        place.device = v;
        if (const char* l = std::getenv((env + "_LINES").c_str())) place.lines = l;
        return place;
    }
    if (RegistryText(com, &place.device)) {
        // The result is ignored because a port may have no line-state entry.
        RegistryText(com + " Lines", &place.lines);
        return place;
    }
    // COM numbers start at 1 and ttyS numbers at 0, so COM1 is /dev/ttyS0.
    place.device = "/dev/ttyS" + std::to_string(number - 1);
    return place;
}

}  // namespace platform::comm

using platform::comm::PortOf;

namespace {

// The port behind a handle, for a call that cannot do without the pointer
// it was given: a null one is refused as Windows refuses it.
template <class T, class Call>
BOOL WithPort(HANDLE hFile, T* required, Call call) {
    // The handle is checked before the pointer, so a call with both wrong reports
    // ERROR_INVALID_HANDLE.
    auto p = PortOf(hFile);
    if (!p) return FALSE;
    if (!required) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return call(*p, required);
}

}  // namespace

BOOL GetCommState(HANDLE hFile, LPDCB lpDCB) {
    return WithPort(hFile, lpDCB, [](auto& port, LPDCB dcb) { return port.GetState(dcb); });
}

BOOL SetCommState(HANDLE hFile, LPDCB lpDCB) {
    return WithPort(hFile, lpDCB, [](auto& port, LPDCB dcb) { return port.SetState(*dcb); });
}

BOOL SetupComm(HANDLE hFile, DWORD dwInQueue, DWORD dwOutQueue) {
    auto p = PortOf(hFile);
    // When the handle is bad, PortOf has already set the last error and the && yields FALSE
    // without touching the port.
    return p && p->Setup(dwInQueue, dwOutQueue);
}

BOOL GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
    // The port's own call gives no result to pass on, so a valid handle and pointer are enough for
    // success.
    return WithPort(hFile, lpCommTimeouts, [](auto& port, LPCOMMTIMEOUTS t) {
        port.GetTimeouts(t);
        return TRUE;
    });
}

BOOL SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
    return WithPort(hFile, lpCommTimeouts, [](auto& port, LPCOMMTIMEOUTS t) {
        port.SetTimeouts(*t);
        return TRUE;
    });
}

BOOL EscapeCommFunction(HANDLE hFile, DWORD dwFunc) {
    auto p = PortOf(hFile);
    return p && p->Escape(dwFunc);
}

// Break is one of the EscapeCommFunction codes, so both break calls share its handle check and its
// route to the port.
BOOL SetCommBreak(HANDLE hFile) { return EscapeCommFunction(hFile, SETBREAK); }

BOOL ClearCommBreak(HANDLE hFile) { return EscapeCommFunction(hFile, CLRBREAK); }

BOOL GetCommModemStatus(HANDLE hFile, LPDWORD lpModemStat) {
    return WithPort(hFile, lpModemStat, [](auto& port, LPDWORD stat) { return port.ModemStatus(stat); });
}

BOOL PurgeComm(HANDLE hFile, DWORD dwFlags) {
    auto p = PortOf(hFile);
    return p && p->Purge(dwFlags);
}

BOOL ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat) {
    auto p = PortOf(hFile);
    // Both pointers go to the port as given, null ones included, unlike the calls made through
    // WithPort.
    return p && p->ClearError(lpErrors, lpStat);
}

BOOL TransmitCommChar(HANDLE hFile, char cChar) {
    auto p = PortOf(hFile);
    return p && p->TransmitChar(cChar);
}

BOOL SetCommMask(HANDLE hFile, DWORD dwEvtMask) {
    auto p = PortOf(hFile);
    if (!p) return FALSE;
    p->SetMask(dwEvtMask);
    return TRUE;
}

BOOL GetCommMask(HANDLE hFile, LPDWORD lpEvtMask) {
    return WithPort(hFile, lpEvtMask, [](auto& port, LPDWORD mask) {
        *mask = port.Mask();
        return TRUE;
    });
}

BOOL WaitCommEvent(HANDLE hFile, LPDWORD lpEvtMask, LPOVERLAPPED lpOverlapped) {
    auto p = PortOf(hFile);
    if (!p) return FALSE;
    // OpenPort refuses FILE_FLAG_OVERLAPPED, so an overlapped wait is refused here as well.
    if (!lpEvtMask || lpOverlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // p holds its reference for the whole wait, so the port object cannot disappear under it.
    return p->WaitEvent(lpEvtMask);
}

// The two unnamed thresholds have no effect. The handle is passed along with the window because
// PortOf yields just the port object.
BOOL EnableCommNotification(HANDLE hFile, HWND hwnd, int, int) {
    auto p = PortOf(hFile);
    return p && p->EnableNotification(hFile, hwnd);
}
