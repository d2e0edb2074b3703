// Application entries of the service daemon's file INETD.CFG, found like a
// program's configuration file (a per-user path in the settings key wins).
#include "core32_internal.h"

#include <cctype>
#include <cstring>

namespace {

bool InetdPath(char* path, int size) { return TVCfgGetName("TVCORE.DLL", "INETD", "INETD.CFG", path, size) && path[0]; }

}  // namespace

BOOL TVINetDAddApp(LPCSTR section, LPCSTR key, LPCSTR value) {
    char path[300];
    if (!section || !key || !value || !InetdPath(path, sizeof path)) return FALSE;
    char upper[300];
    const size_t n = strnlen(value, sizeof upper - 1);
    std::memcpy(upper, value, n);
    upper[n] = '\0';
    CharUpperA(upper);
    return WritePrivateProfileStringA(section, key, upper, path);
}

BOOL TVINetDDeleteApp(LPCSTR section, LPCSTR key) {
    char path[300];
    if (!section || !key || !InetdPath(path, sizeof path)) return FALSE;
    WritePrivateProfileStringA(section, key, nullptr, path);
    return TRUE;
}

BOOL TVINetDIsAppEnabled(LPCSTR section, LPCSTR key) {
    char path[300];
    if (!section || !key || !InetdPath(path, sizeof path)) return FALSE;
    char value[256] = "";
    GetPrivateProfileStringA(section, key, "", value, sizeof value, path);
    return value[0] ? TRUE : FALSE;
}
