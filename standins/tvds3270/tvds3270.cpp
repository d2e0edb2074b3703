// tvds3270 stand-in: the 3270 printer's data-stream library. Type 0
// (term3270) is served; the other types have no network here and attach only
// where the library's own TVDS3270.INI (in the Windows folder) allows them.
#include <tvds3270.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string gLog;
HWND gWindow = nullptr;

void Log(const char* call, const PRT_SESSION* s) {
    char line[128];
    std::snprintf(line, sizeof line, "%s type=%d\n", call, s ? s->connSettings.connType : -1);
    gLog += line;
    if (gLog.size() > 65536) gLog.erase(0, gLog.size() - 65536);
    OutputDebugStringA(line);
}

std::string IniPath() {
    char folder[MAX_PATH] = "";
    GetWindowsDirectoryA(folder, sizeof folder);
    std::string path = folder;
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path + "TVDS3270.INI";
}

// A simulated type is allowed by "Attach" "TypeN" = 1 in the library's
// file; term3270 is served unless "Type0" = 0 there.
bool TypeAllowed(int type) {
    if (type < 0 || type > 4) return false;
    char key[16];
    std::snprintf(key, sizeof key, "Type%d", type);
    return GetPrivateProfileIntA("Attach", key, type == 0 ? 1 : 0, IniPath().c_str()) == 1;
}

}  // namespace

TVDS3270API int DSAttach(PRT_SESSION* s) {
    Log("DSAttach", s);
    if (!s) return 0;
    return TypeAllowed(s->connSettings.connType) ? 1 : 0;
}

TVDS3270API int DSDetach(PRT_SESSION* s) {
    Log("DSDetach", s);
    return 1;
}

TVDS3270API int DSPrepareConn(PRT_SESSION* s) {
    Log("DSPrepareConn", s);
    return 1;
}

TVDS3270API int DSSetTermHandle(PRT_SESSION* s, HWND window) {
    Log("DSSetTermHandle", s);
    gWindow = window;
    return 1;
}

TVDS3270API int DSOpenConn(PRT_SESSION* s) {
    Log("DSOpenConn", s);
    return 1;
}

TVDS3270API int DSCloseConn(PRT_SESSION* s) {
    Log("DSCloseConn", s);
    return 1;
}

TVDS3270API int DSGetUpdate(PRT_SESSION* s) {
    Log("DSGetUpdate", s);
    return 1;
}

TVDS3270API int DSSetPrinterStatus(PRT_SESSION* s) {
    Log("DSSetPrinterStatus", s);
    return 1;
}

TVDS3270API int DSSendPrinterKey(PRT_SESSION* s, int) {
    Log("DSSendPrinterKey", s);
    return 1;
}

TVDS3270API int DSSetChange(PRT_SESSION* s) {
    Log("DSSetChange", s);
    return 1;
}

TVDS3270API int DSSetTransTable(PRT_SESSION* s, const uint8_t*, const uint8_t*, int, int) {
    Log("DSSetTransTable", s);
    return 1;
}

TVDS3270API int DSOpenLog(PRT_SESSION* s, int) {
    Log("DSOpenLog", s);
    return 1;
}

// Type 2 answers whether a coax CUT connection is open ("Coax" "CutOpen"
// in the library's file); the other records come back zeroed.
TVDS3270API int DSConnSpecial(PRT_CONNSETTINGS* settings, void* request) {
    if (!settings || !request) return 0;
    if (settings->connType == 2) {
        uint8_t* r = static_cast<uint8_t*>(request);
        std::memset(r, 0, 12);
        uint32_t cut = GetPrivateProfileIntA("Coax", "CutOpen", 0, IniPath().c_str()) ? 1 : 0;
        std::memcpy(r + 8, &cut, 4);
        return 1;
    }
    return 0;
}

// What the library was asked, one line per call.
TVDS3270API int DSGetCallLog(char* buffer, int size) {
    if (!buffer || size <= 0) return static_cast<int>(gLog.size());
    std::snprintf(buffer, static_cast<size_t>(size), "%s", gLog.c_str());
    return static_cast<int>(gLog.size());
}
