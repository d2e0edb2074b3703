// The trait manager of a program with a user interface: the chosen file is
// the application's profile, the title shows it, the commands ask with the
// file dialogs and a message box.
#include "foundation_ids.h"
#include "foundation_internal.h"

#include <foundation/tvtraitmanager.h>

namespace {

CWinApp& App() { return *AfxGetApp(); }

bool FileExists(const char* name) {
    return name != nullptr && name[0] != '\0' && ::GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

CTVTraitManager::CTVTraitManager(WORD active) : TraitManager(active) {
    mFileName = CTVTraitManager::GetFileName();
    PointProfile();
}

CTVTraitManager::~CTVTraitManager() {
    if (App().m_pszProfileName == static_cast<const char*>(mFileName)) App().m_pszProfileName = nullptr;
}

// The file is named by its full path, so the profile calls use the file
// that was found beside the program, not one of that name elsewhere.
CString CTVTraitManager::GetFileName() {
    char folder[MAX_PATH] = "";
    ChangeToModuleFolder(folder);
    if (folder[0] == '\0') return "";
    CString name;
    name.Format("%s\\%s.CFG", folder, App().m_pszExeName != nullptr ? App().m_pszExeName : "");
    return FileExists(name) ? name : CString();
}

void CTVTraitManager::SetFileName(const char* name) {
    TraitManager::SetFileName(name);
    PointProfile();
    Retitle();
}

void CTVTraitManager::PointProfile() { App().m_pszProfileName = mFileName; }

void CTVTraitManager::Retitle() {
    CWnd* main = App().m_pMainWnd;
    if (main == nullptr || main->m_hWnd == nullptr) return;
    CString title = App().m_pszExeName != nullptr ? App().m_pszExeName : "";
    const char* profile = App().m_pszProfileName;
    title += " - ";
    title += FileExists(profile) ? foundation::NameBehindLastBackslash(profile) : CString("Untitled");
    main->SetWindowText(title);
}

int CTVTraitManager::DoOpenDialog(CString& name) {
    return foundation::ConfigOpenDialog("Open Configuration File", name);
}

int CTVTraitManager::DoSaveAsDialog(CString& name) { return foundation::ConfigSaveDialog(name); }

int CTVTraitManager::DoAskSaveMessageBox() {
    CString format;
    LibraryLoadString(format, IDS_FOUND_SAVE_CHANGES);
    const char* profile = App().m_pszProfileName;
    CString text;
    text.Format(format, profile != nullptr && profile[0] != '\0' ? profile : "Untitled");
    return LibraryMessageBox(text, MB_YESNOCANCEL | MB_ICONQUESTION);
}

void CTVTraitManager::Read() {
    TraitManager::Read();
    if (CTVWinApp* app = DYNAMIC_DOWNCAST(CTVWinApp, AfxGetApp())) app->CfgRead();
}

void CTVTraitManager::Write() {
    if (CTVWinApp* app = DYNAMIC_DOWNCAST(CTVWinApp, AfxGetApp())) app->CfgWrite();
    TraitManager::Write();
}
