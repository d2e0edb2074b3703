/*
 * Finds optional helpers in two other libraries on first use and keeps their pointers for the life
 * of the process. Callers go through Bound, and the two text functions have fallbacks of their own
 * when a helper is absent.
 */
#include "outside.h"

#include <platform/win32.h>

#include <ctime>
#include <mutex>

namespace connapi {

namespace {

using DateTimeProc = void(WINAPI*)(LPSTR buffer, int size);
using StockStringProc = int(WINAPI*)(UINT id, LPSTR buffer, int size);

struct Bindings {
    PacketConvertProc packetConvert = nullptr;
    DateTimeProc dateTime = nullptr;
    StockStringProc stockString = nullptr;
};

// The error mode keeps a missing library from raising a system dialog; the old mode is put back
// afterwards.
HMODULE LoadQuietly(const char* name) {
    UINT old = SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
    HMODULE h = LoadLibraryA(name);
    SetErrorMode(old);
    return h;
}

// call_once makes concurrent first callers wait for the lookup. A library that failed to load is
// not tried again.
const Bindings& Bound() {
    static Bindings b;
    static std::once_flag once;
    std::call_once(once, [] {
        if (HMODULE toolbox = LoadQuietly("TVTOOLBOX.DLL"))
            b.packetConvert = reinterpret_cast<PacketConvertProc>(GetProcAddress(toolbox, "TV_PacketConvert"));
        if (HMODULE core = LoadQuietly("TVCORE32.DLL")) {
            b.dateTime = reinterpret_cast<DateTimeProc>(GetProcAddress(core, MAKEINTRESOURCE(62)));
            b.stockString = reinterpret_cast<StockStringProc>(GetProcAddress(core, MAKEINTRESOURCE(5100)));
        }
    });
    return b;
}

}  // namespace

namespace {
PacketConvertProc g_override = nullptr;
}

PacketConvertProc PacketConvert() { return g_override ? g_override : Bound().packetConvert; }

void SetPacketConvert(PacketConvertProc convert) { g_override = convert; }

std::string LogDateTime() {
    char buffer[80] = {};
    if (Bound().dateTime) {
        Bound().dateTime(buffer, sizeof buffer);
        return buffer;
    }
    // The hour stays on the 24-hour clock beside the suffix: five past three in the afternoon
    // gives "15:05:00 pm".
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d %02d:%02d:%02d %s", t.tm_mon + 1, t.tm_mday,
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, t.tm_hour < 12 ? "am" : "pm");
    return buffer;
}

// Without a text the number itself is returned, so 10061 gives "10061".
std::string StockString(UINT id) {
    char buffer[80] = {};
    if (Bound().stockString && Bound().stockString(id, buffer, sizeof buffer) > 0) return buffer;
    return std::to_string(id);
}

}  // namespace connapi
