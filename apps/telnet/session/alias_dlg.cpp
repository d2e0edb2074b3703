// The profile operations of the "Connection Profile" dialog.
#include "alias_dlg.h"

#include "preferio.h"
#include "tncfg.h"
#include "tnframe.h"
#include "tnsettings.h"
#include "tnstrings.h"

#include <platform/win32.h>
#include <tvtoolbox.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Adds, replaces and deletes profiles once the name has been checked, and builds the command line
// that starts one. Add, Modify and Remove show their own messages and answer with an ALIAS_ result
// code; their file changes all pass through ALIAS_WriteEntry, where a null record means delete. A
// profile exists when it can be read, and since that read overwrites the shared serial and dial
// blocks, ALIAS_ProfileExists puts them back afterwards.
std::string Caption() {
    const char* text = TN_FindString(TNSTR_PROGRAM);
    return text != nullptr ? text : "Telnet";
}

// The setting is read again after the save dialog instead of trusting a result, so a dialog left
// without naming a file gives false.
bool HaveConfigFile(HWND window) {
    const char* file = PORTING_SettingText(TNSET_CONFIGFILE);
    if (file != nullptr && file[0] != '\0') return true;
    TNCFG_SaveConfigurationAs(window, 1);
    file = PORTING_SettingText(TNSET_CONFIGFILE);
    return file != nullptr && file[0] != '\0';
}

// A word in double quotes by the Windows rules: backslashes are literal
// except before a quote, so those before the closing quote are doubled.
std::string Quoted(const std::string& word) {
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // A run of n backslashes before a quote becomes 2n + 1: a single one gives three, which
        // read back as one backslash and a literal quote. Before other characters the run is
        // copied unchanged.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // A folder ending in one backslash must end in two here, or the closing quote would be taken
    // as part of the word and the next argument would run into it.
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

bool Refused(HWND window, const char* name) {
    const int bad = ALIAS_RefusedCharacter(name);
    if (bad == 0) return false;
    char text[128];
    std::snprintf(text, sizeof text, "%s '%c' !", "Illegal character", bad >= ' ' ? bad : '?');
    TN_Frame().AskQuestion(window, text, "Description", MB_OK | MB_ICONSTOP);
    return true;
}

}  // namespace

int ALIAS_RefusedCharacter(const char* description) {
    if (description == nullptr) return 0;
    for (const char* p = description; *p != '\0'; ++p) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and
        // accented letters would be refused as control characters.
        const auto c = static_cast<unsigned char>(*p);
        if (c == '[' || c == '=' || c == '"' || c < ' ' || c == 0x7F) return c;
    }
    return 0;
}

std::string ALIAS_IconArguments(const char* configFile, int type, const char* description) {
    std::string line = "-F " + Quoted(configFile != nullptr ? configFile : "");
    if (type == ALIAS_SERIAL) line += " -ASYNC";
    return line + " -C " + Quoted(description != nullptr ? description : "");
}

bool ALIAS_ProfileExists(const char* name, int type) {
    // Reading a serial profile fills the profile blocks, which hold the
    // line the page is about to be written with: keep them.
    const TNSERIALBLOCK serial = *ALIAS_ProfileSerialBlock();
    const TNDIALBLOCK dial = *ALIAS_ProfileDialBlock();
    ALIAS_PROFILE record{};
    const bool exists = ALIAS_ReadProfile(name, &record, type) != 0;
    *ALIAS_ProfileSerialBlock() = serial;
    *ALIAS_ProfileDialBlock() = dial;
    return exists;
}

int ALIAS_WriteEntry(HWND window, int type, const char* name, const ALIAS_PROFILE* record) {
    if (name == nullptr || name[0] == '\0' || !HaveConfigFile(window)) return ALIAS_NOT_WRITTEN;
    if (record == nullptr) return ALIAS_DeleteProfile(name, type) ? ALIAS_WRITTEN : ALIAS_NOT_WRITTEN;
    // The name argument wins over the one in the record; the caller's record stays untouched
    // because only this copy is renamed, cut to 63 characters.
    ALIAS_PROFILE named = *record;
    lstrcpynA(named.name, name, sizeof named.name);
    // The 1 marks the password as plain text, so a record from ALIAS_ReadProfile must have its
    // password unscrambled before it comes here.
    return ALIAS_WriteProfile(window, &named, type, 1) ? ALIAS_WRITTEN : ALIAS_NOT_WRITTEN;
}

int ALIAS_AddProfile(HWND window, int type, const ALIAS_PROFILE* page) {
    if (page == nullptr || page->name[0] == '\0') return ALIAS_NOT_WRITTEN;
    if (Refused(window, page->name)) return ALIAS_REFUSED;
    if (ALIAS_ProfileExists(page->name, type)) {
        TN_Frame().AskQuestion(window, "Alias Already Exists", Caption().c_str(), MB_OK);
        return ALIAS_EXISTS;
    }
    return ALIAS_WriteEntry(window, type, page->name, page);
}

int ALIAS_ModifyProfile(HWND window, int type, const char* oldName, const ALIAS_PROFILE* page) {
    if (page == nullptr || oldName == nullptr || !ALIAS_ProfileExists(oldName, type)) return ALIAS_NOT_FOUND;
    if (Refused(window, page->name)) return ALIAS_REFUSED;
    // The comparison ignores case, so keeping the name or changing only its capitals is not
    // mistaken for a clash with the profile itself.
    if (lstrcmpiA(oldName, page->name) != 0 && ALIAS_ProfileExists(page->name, type)) {
        TN_Frame().AskQuestion(window, "Alias Already Exists", Caption().c_str(), MB_OK);
        return ALIAS_EXISTS;
    }
    if (!ALIAS_WriteEntry(window, type, oldName, nullptr)) return ALIAS_NOT_WRITTEN;
    return ALIAS_WriteEntry(window, type, page->name, page);
}

int ALIAS_RemoveProfile(HWND window, int type, const char* name) {
    if (name == nullptr || !ALIAS_ProfileExists(name, type)) return ALIAS_NOT_FOUND;
    char text[128];
    std::snprintf(text, sizeof text, "Delete \"%s\" ?", name);
    // Any answer but Yes returns the same code as a failed delete, so callers treat both as
    // "nothing changed".
    if (TN_Frame().AskQuestion(window, text, Caption().c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return ALIAS_NOT_WRITTEN;
    }
    return ALIAS_WriteEntry(window, type, name, nullptr);
}

int ALIAS_MakeIcon(HWND window, int type, const char* description) {
    if (description == nullptr || description[0] == '\0' || Refused(window, description)) return 0;
    const std::string arguments = ALIAS_IconArguments(PORTING_SettingText(TNSET_CONFIGFILE), type, description);
    return ::TV_CmdStrInterface(window, "", description, "", arguments.c_str(), "");
}
