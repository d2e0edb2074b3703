// The settings, profile, national-language and connection dialogs until
// their own work lands: Preferences is cancelled, the
// profile dialog closes at once, "Connect To" keeps the current connection
// block and connects; a profile is loaded as the connection keys of its
// section.
#include "hostprint.h"

int PRT_PrefDialog(HWND owner) {
    (void)owner;
    return 0;
}

int PRT_ProfileDialog(HWND owner) {
    (void)owner;
    return 0;
}

int PRT_ConnectDialog(HWND owner) {
    (void)owner;
    return 1;
}

void PRT_LoadProfile(const char* name) {
    std::string section = PRT_String(IDS_ALIAS_PREFIX) + name;
    char probe[8];
    if (!GetPrivateProfileStringA(section.c_str(), nullptr, "", probe, sizeof probe, g_session->configPath)) {
        g_session->connSettings.connProfileUse = 0;
        g_session->connSettings.connProfile[0] = '\0';
        return;
    }
    PRT_LoadConnConfig(section.c_str(), &g_session->connSettings, 1);
}

