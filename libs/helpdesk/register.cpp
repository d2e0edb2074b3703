// The plain exported functions installers call: register and unregister an
// application with its wizard definition, store mail and web settings.
#include <helpdesk/wizard.h>

#include "helpdesk_state.h"

namespace {

// RegisterApplication and UnRegisterApplication pass this pair as the common key and the own base,
// so both must use the same two paths for an unregistration to find what was registered.
constexpr const char* kDesktopKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic\\Quorvis\\2.00\\Desktop";
constexpr const char* kApplicationsKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic\\Quorvis\\CurrentVersion\\Applications";

// Turns an optional C argument into a CString, so a null pointer and an empty string look the same
// to the save calls below.
CString Text(LPCSTR p) { return p != nullptr ? CString(p) : CString(); }

}  // namespace

extern "C" {

// Builds one wizard definition in memory and saves it under the two given keys. The definition
// comes from a file, from the direct arguments, or from both; with both, the file is loaded first
// and the application described by the arguments then takes the place of the file's application
// list.
BOOL RegisterApp(LPCSTR pszFile, LPCSTR pszCommonKey, LPCSTR pszOwnBase, LPCSTR pszName, LPCSTR pszAppPath,
                 LPCSTR pszInstallRoot) {
    HELPDESK_STATE();
    // A path or an install root alone does not identify an application, so a file or a name is
    // required.
    if (pszFile == nullptr && pszName == nullptr) return FALSE;
    CWizard wizard(nullptr);
    // A file that fails to load ends the call before anything is saved.
    if (pszFile != nullptr && !wizard.LoadFile(pszFile)) return FALSE;
    if (pszName != nullptr || pszAppPath != nullptr || pszInstallRoot != nullptr) {
        wizard.ClearAppList();
        CAppData app;
        app.SetRegister(1);
        if (pszName != nullptr) app.SetAppName(pszName);
        if (pszAppPath != nullptr) app.SetAppPath(CPath(CString(pszAppPath)));
        if (pszInstallRoot != nullptr) app.SetInstallRoot(CPath(CString(pszInstallRoot)));
        wizard.AddApplication(&app, -1);
    }
    return wizard.SaveRegistry(Text(pszCommonKey), Text(pszOwnBase));
}

BOOL RegisterApplication(LPCSTR pszFile, LPCSTR pszName, LPCSTR pszAppPath, LPCSTR pszInstallRoot) {
    return RegisterApp(pszFile, kDesktopKey, kApplicationsKey, pszName, pszAppPath, pszInstallRoot);
}

// Goes through the same SaveRegistry call as registration, but with a list holding one application
// whose register flag is 0. No file is read, so the name is the only thing that identifies the
// application.
BOOL UnRegisterApp(LPCSTR pszName, LPCSTR pszCommonKey, LPCSTR pszOwnBase) {
    HELPDESK_STATE();
    if (pszName == nullptr) return FALSE;
    CWizard wizard(nullptr);
    wizard.ClearAppList();
    CAppData app;
    app.SetAppName(pszName);
    app.SetRegister(0);
    wizard.AddApplication(&app, -1);
    return wizard.SaveRegistry(Text(pszCommonKey), Text(pszOwnBase));
}

BOOL UnRegisterApplication(LPCSTR pszName) { return UnRegisterApp(pszName, kDesktopKey, kApplicationsKey); }

// Unlike the three functions below, this one takes no own base or application name: the gateway is
// stored under the common key only.
BOOL RegisterMailGateway(LPCSTR pszGateway, LPCSTR pszCommonKey) {
    HELPDESK_STATE();
    CCallNowData data;
    return data.SaveRegistryMailGateway(Text(pszGateway), Text(pszCommonKey));
}

BOOL RegisterMailAddress(LPCSTR pszAddress, LPCSTR pszOwnBase, LPCSTR pszName) {
    HELPDESK_STATE();
    CCallNowData data;
    return data.SaveRegistryMailAddress(Text(pszAddress), Text(pszOwnBase), Text(pszName));
}

BOOL RegisterMailSubject(LPCSTR pszSubject, LPCSTR pszOwnBase, LPCSTR pszName) {
    HELPDESK_STATE();
    CCallNowData data;
    return data.SaveRegistryMailSubject(Text(pszSubject), Text(pszOwnBase), Text(pszName));
}

BOOL RegisterWebServerList(LPCSTR pszList, LPCSTR pszOwnBase, LPCSTR pszName) {
    HELPDESK_STATE();
    CCallNowData data;
    return data.SaveRegistryWebServerList(Text(pszList), Text(pszOwnBase), Text(pszName));
}

}  // extern "C"
