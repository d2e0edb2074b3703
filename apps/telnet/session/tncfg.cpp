// The configuration-file commands.
#include "tncfg.h"

#include "aftbind.h"
#include "preferio.h"
#include "tnframe.h"
#include "tnhost.h"
#include "tnmainwnd.h"
#include "tnsession.h"
#include "tnsettings.h"
#include "tnstrings.h"

#include <platform/win32.h>
#include <tvtoolbox.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Gives an empty string instead of null, so callers test the first character to learn whether a
// file is named.
const char* File() {
    const char* path = PORTING_SettingText(TNSET_CONFIGFILE);
    return path != nullptr ? path : "";
}

void SetFile(const char* path) { PORTING_SetSetting(TNSET_CONFIGFILE, path != nullptr ? path : ""); }

std::string Text(UINT id) {
    const char* text = TN_FindString(id);
    return text != nullptr ? text : "";
}

std::string DefaultFile() { return ".\\" + Text(TNSTR_DEFAULTFILE); }

bool SameFile(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

bool FileExists(const char* path) { return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// Every key name of a section: the whole list, however long it is.
std::vector<std::string> KeyNames(const char* section, const char* file) {
    std::vector<char> names(4096);
    for (;;) {
        // A null key asks for all key names of the section, each ended by a zero, with one more
        // zero closing the list.
        const DWORD got =
            ::GetPrivateProfileStringA(section, nullptr, "", names.data(), static_cast<DWORD>(names.size()), file);
        // A list that was cut returns the buffer size less 2, so 4094 for 4096 bytes; 4094 + 2 is
        // not below 4096, and the buffer doubles to 8192. A list that just fits is read once more,
        // harmlessly.
        if (got + 2 < names.size()) break;
        names.resize(names.size() * 2);
    }
    std::vector<std::string> keys;
    for (const char* name = names.data(); *name != '\0'; name += std::strlen(name) + 1) keys.emplace_back(name);
    return keys;
}

void CopyProfiles(const std::string& from, const std::string& to) {
    const std::string sections[] = {Text(TNSTR_HOSTS), Text(TNSTR_SERIALHOSTS), Text(TNSTR_RLOGINHOSTS),
                                    "Host initiated file transfer"};
    for (const std::string& section : sections) {
        ::TVPREF_CopySection(from.c_str(), to.c_str(), section.c_str(), section.c_str());
    }
    // The names come from the destination, so the serial host section must already have been
    // copied. Each serial host also has a section of its own: a host "office" is kept under
    // "#SERIAL#office".
    for (const std::string& name : KeyNames(Text(TNSTR_SERIALHOSTS).c_str(), to.c_str())) {
        const std::string serial = "#SERIAL#" + name;
        ::TVPREF_CopySection(from.c_str(), to.c_str(), serial.c_str(), serial.c_str());
    }
}

}  // namespace

char* TNCFG_DroppedFile() { return TN_DroppedFile(); }

int TNCFG_AskFileName(HWND window, char* path, int size) { return TN_Host().TNCFG_AskFileName(window, path, size); }

// Returns 0 only when the user cancels the question, which tells the caller to abandon its action;
// 1 lets it go on, whether or not anything was saved.
int TNCFG_AskSaveChanges(HWND window) {
    if (!PREFERIO_TestOption(TNOPT_MODIFIED)) return 1;
    // Starts as a yes, so settings are saved when no question is asked.
    int answer = IDYES;
    char ask[16] = "";
    PREFERIO_GetProfileString(nullptr, "AskSave", "", ask, sizeof ask);
    // Without "AskSave=Yes" changed settings are saved without a question.
    if (lstrcmpiA(ask, Text(TNSTR_YES).c_str()) == 0) {
        std::string text;
        if (File()[0] != '\0') {
            char buffer[600];
            std::snprintf(buffer, sizeof buffer, "Save changes to file:\n%s", File());
            text = buffer;
        } else {
            text = "Save changes?";
        }
        answer = TN_Frame().AskQuestion(window, text.c_str(), Text(TNSTR_PROGRAM).c_str(),
                                        MB_ICONQUESTION | MB_YESNOCANCEL);
        if (answer == IDCANCEL) return 0;
    }
    if (answer == IDNO) return 1;
    if (File()[0] == '\0') {
        char path[260];
        lstrcpynA(path, DefaultFile().c_str(), sizeof path);
        if (!TNCFG_AskFileName(window, path, sizeof path) || path[0] == '\0') return 1;
        // PREFERIO_WriteSettings takes no path, so the setting has to name the file before it is
        // called.
        SetFile(path);
    }
    PREFERIO_WriteSettings(window);
    return 1;
}

int TNCFG_NewConfiguration(HWND window) {
    if (!TNCFG_AskSaveChanges(window)) return 0;
    PREFERIO_SetDefaults();
    TN_SetWindowTitle(window, nullptr);
    // New settings count as modified at once, so the next TNCFG_AskSaveChanges does not leave
    // through its early return.
    PREFERIO_SetOption(TNOPT_MODIFIED);
    PREFERIO_RestoreWindowAndPad(window);
    return 1;
}

int TNCFG_LoadConfiguration(HWND window, const char* path) {
    if (path == nullptr || !PREFERIO_CheckConfigFile(window, path)) return 0;
    // Copied first, because the caller's pointer may lead into the setting that SetFile replaces
    // below.
    const std::string chosen = path;
    PREFERIO_SetDefaults();
    // Named after the defaults are set and before PREFERIO_ReadSettings, which is given no path of
    // its own.
    SetFile(chosen.c_str());
    PREFERIO_ReadBarSettings(window, chosen.c_str());
    PREFERIO_ReadSettings(window);
    PREFERIO_RestoreWindowAndPad(window);
    TN_SetWindowTitle(window, nullptr);
    TNSESSION* s = TN_GetSession();
    if (s != nullptr && s->transfer != nullptr) {
        // By now the new settings are already in force; a 0 from here means that the transfer
        // library could not be bound, not that the old configuration is still active.
        if (!AFT_BindTransferLibrary(window, s->transfer)) return 0;
        if (s->transfer->AFT_ReadConfig && s->transfer->handle) {
            s->transfer->AFT_ReadConfig(s->transfer->handle, File(), 1);
        }
    }
    return 1;
}

int TNCFG_OpenConfiguration(HWND window) {
    if (!TNCFG_AskSaveChanges(window)) return 0;
    // A configuration file dropped on the window, whose drop menu chose Open.
    if (char* dropped = TNCFG_DroppedFile(); dropped[0] != '\0') {
        // Copied before the buffer is emptied. Emptying it makes a dropped file count once, so the
        // next Open shows the dialog again.
        const std::string kept = dropped;
        dropped[0] = '\0';
        return TNCFG_LoadConfiguration(window, kept.c_str());
    }
    char path[260] = "";
    if (!TN_Frame().TVGetOpenFileName(window, path, sizeof path, "Open Configuration File", "cfg",
                                      "Configurations (*.cfg)@*.cfg@All Files (*.*)@*.*@")) {
        return 0;
    }
    return TNCFG_LoadConfiguration(window, path);
}

void TNCFG_SaveConfiguration(HWND window) {
    if (File()[0] != '\0') {
        PREFERIO_WriteSettings(window);
    } else {
        TNCFG_SaveConfigurationAs(window, 1);
    }
    PREFERIO_SaveWindowState(window);
}

// With copy equal to 1 the settings are written to the chosen file; any other value just changes
// the file name and the title. Returns 0 if no name was given, with the old name kept.
int TNCFG_SaveConfigurationAs(HWND window, int copy) {
    const std::string old = File();
    char path[260];
    lstrcpynA(path, old.empty() ? DefaultFile().c_str() : old.c_str(), sizeof path);
    if (!TNCFG_AskFileName(window, path, sizeof path) || path[0] == '\0') return 0;
    SetFile(path);
    if (copy == 1) {
        // Names are compared without regard to case, so choosing the same file in other letters
        // does not delete it.
        if (old.empty() || !SameFile(old, path)) {
            // Another file's old contents are removed first, so none of its sections remain among
            // the new ones.
            if (FileExists(path)) ::DeleteFileA(path);
            PREFERIO_WriteSettings(window);
            // The host lists are copied from the old file, so this must follow the deletion, which
            // would otherwise discard them.
            if (!old.empty()) CopyProfiles(old, path);
        } else {
            PREFERIO_WriteSettings(window);
        }
    }
    TN_SetWindowTitle(window, nullptr);
    return 1;
}
