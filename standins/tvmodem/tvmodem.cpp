// Knows no modem: every parameter text is empty. The default serial
// parameters are kept in memory for the life of the process.
#include <tvmodem.h>

#include <cstring>
#include <vector>

namespace {
std::vector<unsigned char> gDefaults;
}

int TVModemInitModemStruct(int, void* modem, int) {
    if (modem) std::memset(modem, 0, TVMODEM_RECORD_SIZE);
    return 1;
}

int TVModemSelectModem(HWND, void*) { return 0; }

int TVModemGetCurModemParam(void*, int, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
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
