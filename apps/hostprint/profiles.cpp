// Connection profiles: sections "_Alias_ NAME" of the configuration file,
// their list, loading and applying, and the "Connection Profile" dialog.
#include "conndlg.h"

#include <tvctrls.h>
#include <tvfileio.h>
#include <tvtoolbox.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kNameField = 255, kList = 254, kClose = IDOK, kAdd = 253, kModify = 251, kDelete = 252, kNew = 250,
              kIcon = 249, kMore = 115, kHelp = 117;

// Read from the string resources on each call; the code that builds, finds and scans profile
// sections goes through here, so the spelling stays the same for reading and writing.
std::string Prefix() { return PRT_String(IDS_ALIAS_PREFIX); }

constexpr size_t kNameLineLimit = 4096;

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
    return text;
}

// Works on a copy, in place and by length, so the text needs no closing zero. Section names and
// keys are compared in this form.
std::string Upper(std::string_view text) {
    std::string upper(text);
    if (!upper.empty()) CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
    return upper;
}

// The value of one key in the first section of each name, read as the
// profile calls read it (blanks trimmed, names compared without case, a key
// line without '=' found but giving the default), so that one pass over
// the file answers what a profile call for each section would.
struct FirstSectionValues {
    // Must be set, already in upper case, before the first Line call, since file keys are raised
    // to upper case and then compared with it exactly.
    std::string key;  // upper case
    // Keyed by the section name in upper case. An entry without a value means that the section
    // exists but gave no value for the key.
    std::unordered_map<std::string, std::optional<std::string>> values;
    // Points into the map. An unordered_map keeps its elements in place when it grows, so the
    // pointer stays good while further sections are added.
    std::optional<std::string>* current = nullptr;  // the section being read, when it is the first of its name
    bool settled = false;                           // its first line of the key was seen

    // Takes the file line by line, in file order, because a key line belongs to the section header
    // last seen. A byte order mark is dropped on the first line, where it would otherwise hide a
    // leading "[".
    void Line(std::string_view text, bool firstLine) {
        if (firstLine && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        text = Trimmed(text.substr(0, text.find('\0')));
        if (text.empty() || text[0] == ';') return;
        if (text[0] == '[') {
            std::string_view name = text.substr(1);
            // Without a closing "]" the rest of the line is the name, because find then gives npos
            // and substr takes everything.
            name = Trimmed(name.substr(0, name.find(']')));
            // A repeated name is not added again, which leaves current null and its keys unread.
            // With [A] type=1 followed by [a] type=2, the entry "A" keeps 1.
            auto [at, added] = values.try_emplace(Upper(name));
            current = added ? &at->second : nullptr;
            settled = false;
            return;
        }
        if (!current || settled) return;
        const size_t eq = text.find('=');
        // Without "=" the whole trimmed line is compared as the key.
        if (Upper(Trimmed(text.substr(0, eq))) != key) return;
        // Set before the test for "=", so that a bare key line also ends the search in this
        // section and a later "key=value" line does not count.
        settled = true;
        if (eq == std::string_view::npos) return;
        std::string_view value = Trimmed(text.substr(eq + 1));
        // One pair of equal quotes is taken off, so "a b" in quotes gives a b. The length test
        // keeps a single quote character from counting as both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        *current = std::string(value);
    }
    // The value in section `section`; null when the section or the key is missing.
    const char* Of(const std::string& section) const {
        // The pointer returned belongs to the map's string and is good as long as the map lives
        // and is not changed.
        auto it = values.find(Upper(Trimmed(section)));
        return it != values.end() && it->second ? it->second->c_str() : nullptr;
    }
};

// Sections are taken from lines whose first non-blank is "[".
struct SectionScanner {
    // The caller's buffer, which must be filled with zeros beforehand: the zero closing the list
    // is counted in the space check but not written here.
    char* out;
    int size;
    FirstSectionValues* types;  // also collects the profiles' types when set
    // Bytes written so far, counting the zero after each name but not the one that closes the
    // list.
    int used = 0;
    bool firstLine = true;
    std::string line;

    // Called at each line end with the text gathered in line, which it empties for the next. The
    // type collector gets the whole line, while the search for names is limited to its start.
    void Line() {
        if (types) types->Line(line, firstLine);
        firstLine = false;
        // Names come from the line's first 4096 characters.
        const std::string_view head = std::string_view(line).substr(0, kNameLineLimit);
        size_t at = head.find_first_not_of(" \t");
        if (at != std::string_view::npos && head[at] == '[') {
            std::string name;
            // A zero ends the name as it ends it for every profile call.
            for (size_t i = at + 1; i < head.size() && head[i] != ']' && head[i] != '\0'; ++i)
                if (head[i] != '[') name += head[i];
            const std::string prefix = Prefix();
            // The name must be longer than the prefix, so a section with the bare prefix is no
            // profile. This comparison does respect case.
            if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
                // With size 10, "AB" needs 0+2+2=4 and brings used to 3; "CDEFG" then needs
                // 3+5+2=10, just fits, and brings used to 9, leaving the last byte as the closing
                // zero. A name that does not fit is passed over, and a shorter one after it can
                // still get in.
                std::string profile = name.substr(prefix.size());
                // Each name and the list's closing zero must fit.
                if (used + static_cast<int>(profile.size()) + 2 <= size) {
                    std::memcpy(out + used, profile.c_str(), profile.size() + 1);
                    used += static_cast<int>(profile.size()) + 1;
                }
            }
        }
        line.clear();
    }
};

// The profile names into `buffer` (as PRT_ListProfiles gives them), and
// with `types` the type key of every section, in one read of the file.
int ScanProfiles(char* buffer, int size, FirstSectionValues* types) {
    // A missing buffer, session, path or file gives 0, the same as a file without profiles. Where
    // there is a buffer it is cleared first, so the caller finds an empty list in it.
    if (!buffer || size <= 0) return 0;
    std::memset(buffer, 0, static_cast<size_t>(size));
    if (!g_session || !g_session->configPath[0]) return 0;
    HANDLE file = TV_OpenFileRead(g_session->configPath);
    if (file == INVALID_HANDLE_VALUE || !file) return 0;
    SectionScanner scan{buffer, size, types, 0, true, {}};
    char chunk[2048];
    for (;;) {
        DWORD n = TV_ReadFile(file, chunk, sizeof chunk);
        // A read error ends the scan like the end of the file, and the names found up to there are
        // kept.
        if (n == 0 || n == static_cast<DWORD>(-1)) break;
        // Characters gather in scan.line across chunks, so a line may be longer than the chunk or
        // straddle two of them. A carriage return followed by a line feed makes one extra call
        // with an empty line, which adds nothing.
        for (DWORD i = 0; i < n; ++i) {
            // A file written here ends its lines with a line feed alone.
            if (chunk[i] == '\r' || chunk[i] == '\n') scan.Line();
            else scan.line += chunk[i];
        }
    }
    // The last line may lack a line end and would otherwise be lost.
    if (!scan.line.empty()) scan.Line();
    TV_CloseFile(file);
    return scan.used;
}

}  // namespace

// The names lie one after another, each with its zero, and an additional zero closes the list. The
// result is the number of bytes used without that last zero.
int PRT_ListProfiles(char* buffer, int size) { return ScanProfiles(buffer, size, nullptr); }

std::string PRT_ProfileSection(const char* name) { return Prefix() + (name ? name : ""); }

// Returns 0 and leaves the block as it was when the section is missing or has no keys; otherwise
// fills the block and returns 1.
int PRT_LoadProfile(const char* name, PRT_CONNSETTINGS* block) {
    std::string section = PRT_ProfileSection(name);
    char probe[8];
    // With a null key the call lists the section's key names. Only whether something came back
    // matters, so 8 bytes are enough: a longer list is cut short but still gives a count above
    // zero.
    if (!GetPrivateProfileStringA(section.c_str(), nullptr, "", probe, sizeof probe, g_session->configPath)) return 0;
    PRT_LoadConnConfig(section.c_str(), block, 1);
    return 1;
}

void PRT_LoadProfile(const char* name) { PRT_ApplyProfile(nullptr, name); }

namespace {
// Shared by PRT_ApplyProfile, which overwrites it on each call, and by the profile dialog, which
// keeps the settings being edited in it.
PRT_CONNSETTINGS gProfileBlock;
}

// Makes a profile the session's connection. Only the fields belonging to the profile's connection
// type are copied, so the session's settings for the other types stay. Returns 1 when applied, and
// 0 when there is no such profile or an open link stands against it.
int PRT_ApplyProfile(HWND dialog, const char* name) {
    PRT_CONNSETTINGS& a = g_session->connSettings;
    PRT_CONNSETTINGS& p = gProfileBlock;
    p = a;
    // With no name or an unknown one the session stops using a profile, but its connection
    // settings remain as they are.
    if (!name || !*name || !PRT_LoadProfile(name, &p)) {
        a.connProfileUse = 0;
        a.connProfile[0] = '\0';
        return 0;
    }
    // Copied before connProfile is written, so that name may point into that very field.
    const std::string kept = name;
    a.connType = p.connType;
    a.connProfileUse = 1;
    PRT_SetField(a.connProfile, kept.c_str());
    switch (p.connType) {
    case 0:
        PRT_SetField(a.host, p.host);
        a.port = p.port;
        a.useTn3270e = p.useTn3270e;
        PRT_SetField(a.deviceName, p.deviceName);
        PRT_SetField(a.associateName, p.associateName);
        break;
    case 1: {
        // Copies the bytes from saaUser up to, but not including, ticHostAddr. This relies on the
        // order of the fields in PRT_CONNSETTINGS: a field moved into or out of that range changes
        // what a profile of this type carries over.
        const size_t from = offsetof(PRT_CONNSETTINGS, saaUser), to = offsetof(PRT_CONNSETTINGS, ticHostAddr);
        std::memcpy(reinterpret_cast<char*>(&a) + from, reinterpret_cast<const char*>(&p) + from, to - from);
        break;
    }
    case 2:
        a.coaxIoPort = p.coaxIoPort;
        a.coaxMemFrame = p.coaxMemFrame;
        a.coaxLogTerminal = p.coaxLogTerminal;
        break;
    case 3: std::memcpy(a.ntSnaLu, p.ntSnaLu, sizeof a.ntSnaLu); break;
    case 4:
        std::memcpy(a.ticHostAddr, p.ticHostAddr, 6);
        std::memcpy(a.ticXid, p.ticXid, 4);
        a.ticLocalSap = p.ticLocalSap;
        a.ticRemoteSap = p.ticRemoteSap;
        a.ticLu = p.ticLu;
        a.ticMaxData = p.ticMaxData;
        a.ticLanAdapter = p.ticLanAdapter;
        break;
    default: break;
    }
    // Without a dialog the work ends here, so the comparison with an open link below is made only
    // when there is a window to show the message in.
    if (!dialog) return 1;
    EnableWindow(GetDlgItem(dialog, kMore), a.connType != 3);
    if (a.connType == 4) {
        const PRT_TICLINK link = PRT_QueryTicLink();
        // ticLu is not part of the comparison, so a profile that differs from the open link in
        // that field alone is accepted.
        const bool same = std::memcmp(link.hostAddr, a.ticHostAddr, 6) == 0 && std::memcmp(link.xid, a.ticXid, 4) == 0 &&
                          link.localSap == a.ticLocalSap && link.remoteSap == a.ticRemoteSap &&
                          link.maxData == a.ticMaxData && link.adapter == a.ticLanAdapter;
        // An open link with other parameters refuses the profile: the user is told, the list
        // selection is cleared, the session no longer names a profile, and both SAP values return
        // to those of the link.
        if (link.open && !same) {
            MessageBoxA(dialog, PRT_String(61).c_str(), g_title, MB_OK | MB_ICONINFORMATION);
            SendDlgItemMessageA(dialog, 116, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            SetFocus(GetDlgItem(dialog, IDOK));
            a.connProfileUse = 0;
            a.connProfile[0] = '\0';
            a.ticLocalSap = link.localSap;
            a.ticRemoteSap = link.remoteSap;
            return 0;
        }
    }
    return 1;
}

// ---- The list control ----------------------------------------------------

HWND PRT_RecreateProfileList(HWND dialog, int listId) {
    HWND old = GetDlgItem(dialog, listId);
    if (!old) return nullptr;
    RECT r;
    GetWindowRect(old, &r);
    // GetWindowRect gives screen coordinates, while a child window is created in those of its
    // parent. The rectangle is converted as two points.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    const LONG style = GetWindowLongA(old, GWL_STYLE);
    const LONG exStyle = GetWindowLongA(old, GWL_EXSTYLE);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(old, WM_GETFONT, 0, 0));
    // The sibling just before the list is noted while the old window still exists. Putting the new
    // list behind it restores the tab order, which would otherwise change because a new child does
    // not take the old one's place.
    HWND after = GetWindow(old, GW_HWNDPREV);
    DestroyWindow(old);
    HWND list = CreateWindowExA(exStyle, "TVListBox", "Type\tName", static_cast<DWORD>(style), r.left, r.top,
                                r.right - r.left, r.bottom - r.top, dialog,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(listId)), g_instance, nullptr);
    if (list && font) SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (list) SetWindowPos(list, after ? after : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return list;
}

// Empties the list and builds it again from the configuration file, one row for each profile, with
// the type's title in column 0, the name in column 1 and the type number as the row's user data.
void PRT_FillProfileList(HWND dialog, int listId) {
    HWND list = GetDlgItem(dialog, listId);
    if (!list) return;
    std::vector<char> names(PRT_PROFILE_LIST_SIZE, '\0');
    int widest = 0;
    for (UINT id = 820; id <= 824; ++id) {
        SIZE size{};
        std::string text = PRT_String(id);
        TV_GetCtlTextExtent(list, text.c_str(), static_cast<int>(text.size()), &size);
        if (size.cx > widest) widest = size.cx;
    }
    RECT client{};
    GetClientRect(list, &client);
    // The first column fits the widest type title plus 3 pixels and the second takes the rest.
    // With a title of 60 in a client width of 200 that is 63 and 137; in a width of 50 the second
    // would be -13 and becomes 0.
    int widths[2] = {widest + 3, client.right - (widest + 3)};
    if (widths[1] < 0) widths[1] = 0;
    SendMessageA(list, 1132, 1, 0);
    // Drawing is off while rows are added, so it must be turned on again and the list invalidated
    // at the end, or the new rows would not show.
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    TVLBEmpty(list);
    // One read of the file gives the names and every section's type.
    FirstSectionValues types;
    types.key = Upper(Trimmed(PRT_String(859)));
    int length = ScanProfiles(names.data(), static_cast<int>(names.size()), &types);
    // Steps from name to name by length plus zero: for "AB" and "CD" length is 6 and at goes 0, 3,
    // 6.
    for (int at = 0; at < length;) {
        const char* name = names.data() + at;
        const size_t n = std::strlen(name);
        at += static_cast<int>(n) + 1;
        if (!n) continue;
        const int type = PRT_ConnTypeFromValue(types.Of(PRT_ProfileSection(name)));
        const int row = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        // The mask keeps the title's string id between 820 and 827 whatever the type value; the
        // user data below gets the type unmasked.
        const int placed = TVLBAddString(list, row, 0, PRT_String(820 + static_cast<UINT>(type & 7)).c_str());
        // The second column goes to the row the list reported for the first, which need not be the
        // one asked for. The requested row serves when the call reports a negative value.
        const int where = placed >= 0 ? placed : row;
        const int named = TVLBAddString(list, where, 1, name);
        TVLBSetUserData(list, named >= 0 ? named : where, static_cast<DWORD>(type));
    }
    SendMessageA(list, 1127, 2, reinterpret_cast<LPARAM>(widths));
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// An empty name gives -1 without a search, so an empty name field matches no row. Callers take a
// negative result as not found.
int PRT_FindProfileRow(HWND list, const char* name) {
    if (!list || !name || !*name) return -1;
    return TVLBFindString(list, name, 0, 1, 0, 2);
}

std::string PRT_ProfileRowName(HWND list, int row) {
    char name[256] = "";
    if (row < 0 || !TVLBGetCellData(list, row, 1, name)) return "";
    return name;
}

// Tests by opening the file for writing and closing it again, without changing it. No path yet, or
// a file that does not exist yet, counts as writable; other errors show the read-only message and
// give 0.
int PRT_ConfigWritable(HWND owner) {
    const char* path = g_session->configPath;
    if (!path[0]) return 1;
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return 1;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return 1;
    MessageBoxA(owner, PRT_String(IDS_READ_ONLY).c_str(), PRT_String(2713).c_str(), MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

int PRT_EnsureConfigPath() {
    // SendMessage returns only after the command has been handled, so the path can be tested
    // straight afterwards. It is still empty if no file was chosen, and the caller must then give
    // up.
    if (!g_session->configPath[0] && g_mainDlg) SendMessageA(g_mainDlg, WM_COMMAND, CMD_SAVE_AS, 0);
    return g_session->configPath[0] != '\0';
}

// Gives an empty string when the name is refused or empty, or when the path is missing or contains
// a quote, which would end the quoted argument early. For C:\my cfg.ini and LAB the result is -i
// -F"C:\my cfg.ini" -C"LAB".
std::string PRT_ProfileItemArguments(const char* configPath, const char* name) {
    std::string checked = name ? name : "";
    if (!PRT_CheckProfileName(checked, nullptr) || checked.empty()) return "";
    if (!configPath || std::strchr(configPath, '"')) return "";
    // Both are quoted: the command line splits at blanks and at '-'.
    return std::string("-i -F\"") + configPath + "\" -C\"" + checked + "\"";
}

// ---- "Connection Profile" --------------------------------------------------

namespace {

// State of the one open dialog, cleared by PRT_ProfileDialog before the pages are created.
struct ProfileState {
    // Must stay within 0 to 4, as it indexes PRT_AliasPages and is added to 820 for the type's
    // title.
    int pageType;
    // Set by edits in the pages and in the name field. While it is set, picking a row or starting
    // a new profile asks first.
    int changed;
    // Set at the end of Start and cleared by picking a row, Modify and Delete. While it is set,
    // Close ends the dialog without a question.
    int justOpened;
    // Stays 0 until Start has finished, so that change notices caused by filling the controls do
    // not count as edits.
    int started;
    int settingName;   // the program itself writes the name field
    int pageSetUp[5];
    char name[80];
};
ProfileState gProf;

HWND Item(HWND dlg, int id) { return GetDlgItem(dlg, id); }
HWND List(HWND dlg) { return Item(dlg, kList); }
const char* Page() { return PRT_AliasPages[gProf.pageType]; }

// Reads at most size characters; the buffer has one more for the zero, and the string is then cut
// to the text really received.
std::string NameField(HWND dlg, int size = 96) {
    std::string buf(static_cast<size_t>(size) + 1, '\0');
    GetDlgItemTextA(dlg, kNameField, buf.data(), size + 1);
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

// An edit control reports EN_CHANGE before SetDlgItemText returns, so the flag covers just that
// notice and NameEdited ignores it.
void SetNameField(HWND dlg, const char* text) {
    gProf.settingName = 1;
    SetDlgItemTextA(dlg, kNameField, text);
    gProf.settingName = 0;
}

void FocusName(HWND dlg) {
    SetFocus(Item(dlg, kNameField));
    SendDlgItemMessageA(dlg, kNameField, EM_SETSEL, 0, -1);
}

int Selected(HWND dlg) {
    LRESULT row = SendMessageA(List(dlg), LB_GETCURSEL, 0, 0);
    return row == LB_ERR ? -1 : static_cast<int>(row);
}
void ClearSelection(HWND dlg) { SendMessageA(List(dlg), LB_SETCURSEL, static_cast<WPARAM>(-1), 0); }

// Call this after the name field and the selection are final, as it reads both. Add needs a name
// and no selected row; Modify and Delete need a row.
void ButtonStates(HWND dlg) {
    const bool row = Selected(dlg) >= 0;
    const bool named = !NameField(dlg).empty();
    EnableWindow(Item(dlg, kModify), row);
    EnableWindow(Item(dlg, kDelete), row);
    EnableWindow(Item(dlg, kAdd), named && !row);
    EnableWindow(Item(dlg, kIcon), named);
    EnableWindow(Item(dlg, kNew), named);
}

int Ask(HWND dlg, UINT withName, UINT withoutName) {
    std::string name = NameField(dlg);
    char text[400];
    if (name.empty()) std::snprintf(text, sizeof text, "%s", PRT_String(withoutName).c_str());
    else std::snprintf(text, sizeof text, PRT_String(withName).c_str(), name.c_str());
    return MessageBoxA(dlg, text, PRT_String(2713).c_str(), MB_YESNO | MB_ICONQUESTION);
}

// The page shown anew: the profile block back to the defaults.
void ResetPage(HWND dlg) {
    gProfileBlock.connType = 255;
    PRT_ResetConnSettings(&gProfileBlock);
    gProfileBlock.connType = static_cast<int16_t>(gProf.pageType);
    SetNameField(dlg, gProf.name);
    PRT_FillConnPage(dlg, Page(), gProf.pageType, &gProfileBlock, 1);
    gProf.changed = 0;
    EnableWindow(Item(dlg, kIcon), FALSE);
    EnableWindow(Item(dlg, kNew), FALSE);
    EnableWindow(Item(dlg, kMore), gProf.pageType != 3);
}

// The tab control counts the frame as page 0, so connection type 2 is page 3.
void ShowPage(HWND dlg, int type) { SendMessageA(dlg, WM_TVTABSELECT, static_cast<WPARAM>(type + 1), 0); }

// Shared handler of the five type pages. The tab control's notices arrive as WM_COMMAND:
// activation resets the page to its defaults, and leaving it clears the list selection. Control
// notices return FALSE after noting a change.
INT_PTR ProfilePage(int type, HWND dlg, UINT msg, WPARAM wParam) {
    if (msg != WM_COMMAND) return FALSE;
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == TVTABN_SETACTIVE) {
        gProf.pageType = type;
        if (type == 4 && !gProf.pageSetUp[4]) {
            std::memcpy(gProfileBlock.ticHostAddr, g_session->connSettings.ticHostAddr, 6);
            std::memcpy(gProfileBlock.ticXid, g_session->connSettings.ticXid, 4);
        }
        ResetPage(dlg);
        if (type == 4 && !gProf.pageSetUp[4]) {
            // On its first showing, page 4 displays the session's address and XID through a local
            // copy, so gProfileBlock keeps what ResetPage gave it. pageSetUp is set only
            // afterwards, because both tests above depend on it.
            PRT_CONNSETTINGS shown = gProfileBlock;
            std::memcpy(shown.ticHostAddr, g_session->connSettings.ticHostAddr, 6);
            std::memcpy(shown.ticXid, g_session->connSettings.ticXid, 4);
            PRT_FillConnPage(dlg, Page(), 4, &shown, 1);
        }
        gProf.pageSetUp[type] = 1;
        return TRUE;
    }
    if (id == TVTABN_KILLACTIVE) {
        ClearSelection(dlg);
        return TRUE;
    }
    if (id == TVTABN_INIT) return TRUE;
    if (gProf.started && (code == EN_CHANGE || code == CBN_SELCHANGE || code == CBN_EDITCHANGE ||
                          (code == BN_CLICKED && (id == 501 || id == 502))))
        gProf.changed = 1;
    return FALSE;
}

// A page procedure gets no page number, so each type has its own instance that supplies it.
template <int T> INT_PTR CALLBACK ProfilePageProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    return ProfilePage(T, dlg, msg, wParam);
}

// Keeps selection and buttons in step with the typed name. A name that matches a row selects that
// row and allows Modify and Delete; another name allows Add. The profile itself is not loaded
// here, so the page keeps its values.
void NameEdited(HWND dlg) {
    if (gProf.settingName) return;
    std::string name = NameField(dlg);
    UINT message = 0;
    if (!PRT_CheckProfileName(name, &message)) {
        // The name is written back through SetNameField, so this correction does not come back
        // here as another edit; the caret then goes to the end.
        SetNameField(dlg, name.c_str());
        SendDlgItemMessageA(dlg, kNameField, EM_SETSEL, name.size(), name.size());
        MessageBoxA(dlg, PRT_String(message).c_str(), PRT_String(2713).c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
    PRT_SetField(gProf.name, name.c_str());
    const bool named = !name.empty();
    ClearSelection(dlg);
    gProf.changed = 1;
    EnableWindow(Item(dlg, kNew), named);
    EnableWindow(Item(dlg, kIcon), named);
    int row = PRT_FindProfileRow(List(dlg), name.c_str());
    if (row >= 0) {
        SendMessageA(List(dlg), LB_SETCURSEL, static_cast<WPARAM>(row), 0);
        gProf.changed = 0;
    }
    EnableWindow(Item(dlg, kAdd), named && row < 0);
    EnableWindow(Item(dlg, kDelete), row >= 0);
    EnableWindow(Item(dlg, kModify), row >= 0);
}

// The selection follows the name field after a refused discard.
void KeepSelectionByName(HWND dlg) {
    int row = Selected(dlg);
    if (row < 0 || PRT_ProfileRowName(List(dlg), row) != NameField(dlg)) ClearSelection(dlg);
    int byName = PRT_FindProfileRow(List(dlg), NameField(dlg).c_str());
    if (byName >= 0) SendMessageA(List(dlg), LB_SETCURSEL, static_cast<WPARAM>(byName), 0);
}

// Shows a row's profile. The settings are first read into a copy just to learn the type, the
// matching page is brought up, and only then is the shared block loaded and the page filled from
// it.
void LoadRow(HWND dlg, int row) {
    std::string name = PRT_ProfileRowName(List(dlg), row);
    PRT_SetField(gProf.name, name.c_str());
    PRT_CONNSETTINGS loaded = gProfileBlock;
    PRT_LoadProfile(name.c_str(), &loaded);
    // A type outside 0 to 4 is shown as type 0, which keeps the page index in range.
    const int type = loaded.connType >= 0 && loaded.connType <= 4 ? loaded.connType : 0;
    if (type != gProf.pageType) ShowPage(dlg, type);
    gProf.pageType = type;
    // Loaded again after the page switch, because activating a page runs ResetPage, which puts the
    // shared block back to defaults.
    PRT_LoadProfile(name.c_str(), &gProfileBlock);
    gProfileBlock.connType = static_cast<int16_t>(type);
    PRT_FillConnPage(dlg, Page(), type, &gProfileBlock, 1);
    SetNameField(dlg, name.c_str());
    // Leaving the old page clears the selection, so the row is found again by name.
    int again = PRT_FindProfileRow(List(dlg), name.c_str());
    SendMessageA(List(dlg), LB_SETCURSEL, static_cast<WPARAM>(again), 0);
    ButtonStates(dlg);
    gProf.changed = 0;
    EnableWindow(Item(dlg, kIcon), TRUE);
    EnableWindow(Item(dlg, kNew), TRUE);
    EnableWindow(Item(dlg, kAdd), FALSE);
}

void RowPicked(HWND dlg) {
    int row = Selected(dlg);
    if (row < 0) return;
    if (gProf.changed && Ask(dlg, 2702, 2712) != IDYES) {
        // When the discard is refused, the new selection stays only if it is the profile named in
        // the field; the page and its settings are left alone.
        if (PRT_ProfileRowName(List(dlg), row) != NameField(dlg)) ClearSelection(dlg);
        return;
    }
    gProf.justOpened = 0;
    LoadRow(dlg, row);
}

// Saves the page under the name and adds its row; returns 1 on success. The page is read and the
// name looked up before anything is written, so a refused value or a name already listed leaves
// the file untouched.
int AddProfile(HWND dlg, const std::string& typed) {
    if (!PRT_ConfigWritable(dlg)) return 0;
    gProfileBlock.connType = static_cast<int16_t>(gProf.pageType);
    // Cut to 79 characters, which with the zero fill gProf.name.
    std::string name = typed.substr(0, 79);
    PRT_SetField(gProf.name, name.c_str());
    if (!PRT_ReadConnPage(dlg, Page(), gProf.pageType, &gProfileBlock, 1)) return 0;
    if (PRT_FindProfileRow(List(dlg), name.c_str()) >= 0) {
        MessageBeep(0);
        return 0;
    }
    if (!PRT_EnsureConfigPath()) return 0;
    const std::string section = PRT_ProfileSection(name.c_str());
    PRT_SaveConnConfig(section.c_str(), &gProfileBlock, g_session->configPath, 1);
    // Three nulls make Windows write out its cached copy of the file. ScanProfiles reads the file
    // directly and depends on that.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, g_session->configPath);
    HWND list = List(dlg);
    const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    int row = TVLBAddString(list, count, 0, PRT_String(820 + static_cast<UINT>(gProf.pageType)).c_str());
    row = TVLBAddString(list, row >= 0 ? row : count, 1, name.c_str());
    // Found again by name once both columns are filled, so the type and the selection go to the
    // row where the list really holds it.
    row = PRT_FindProfileRow(list, name.c_str());
    TVLBSetUserData(list, row, static_cast<DWORD>(gProf.pageType));
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    gProf.changed = 0;
    return 1;
}

int DeleteProfile(HWND dlg, int confirm) {
    if (!PRT_ConfigWritable(dlg)) return 0;
    int row = Selected(dlg);
    if (row < 0) return 0;
    std::string name = PRT_ProfileRowName(List(dlg), row);
    if (confirm && MessageBoxA(dlg, PRT_String(2344).c_str(), PRT_String(2713).c_str(), MB_YESNO | MB_ICONQUESTION) !=
                       IDYES)
        return 0;
    const char* path = g_session->configPath;
    // The profile's entry under its name goes first. If that write fails, the row and the
    // profile's own section are both left in place.
    if (!WritePrivateProfileStringA(PRT_String(30002).c_str(), name.c_str(), nullptr, path)) return 0;
    SendMessageA(List(dlg), LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    // A null key removes the whole section.
    WritePrivateProfileStringA(PRT_ProfileSection(name.c_str()).c_str(), nullptr, nullptr, path);
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path);
    return 1;
}

// Replaces a profile by removing its row and entry and adding it again, since AddProfile refuses a
// name that is still listed.
void ModifyProfile(HWND dlg) {
    if (gProf.pageType == 4) {
        // Page 4 is read into a throwaway copy first, so a refused value ends the change before
        // the row is removed.
        PRT_CONNSETTINGS probe = gProfileBlock;
        if (!PRT_ReadConnPage(dlg, Page(), 4, &probe, 1)) return;
    }
    if (!PRT_ConfigWritable(dlg)) return;
    std::string name = NameField(dlg, 79);
    int row = PRT_FindProfileRow(List(dlg), name.c_str());
    if (row >= 0) {
        WritePrivateProfileStringA(PRT_String(30002).c_str(), name.c_str(), nullptr, g_session->configPath);
        SendMessageA(List(dlg), LB_DELETESTRING, static_cast<WPARAM>(row), 0);
        if (AddProfile(dlg, name)) gProf.changed = 0;
    }
    // If the name has no row, the search gives -1 and this clears the selection.
    SendMessageA(List(dlg), LB_SETCURSEL, static_cast<WPARAM>(PRT_FindProfileRow(List(dlg), name.c_str())), 0);
    FocusName(dlg);
}

void MakeIcon(HWND dlg) {
    std::string name = NameField(dlg, 79);
    if (!PRT_EnsureConfigPath()) return;
    std::string arguments = PRT_ProfileItemArguments(g_session->configPath, name.c_str());
    if (arguments.empty()) {
        MessageBoxA(dlg, PRT_String(30005).c_str(), PRT_String(2713).c_str(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    TV_CmdStrInterface(dlg, "StartUp", name.c_str(), nullptr, arguments.c_str(), nullptr);
}

// Fills the dialog once when it opens. The list must be recreated before it is filled, and started
// is set last, so that nothing done here counts as an edit.
void Start(HWND dlg) {
    if (PRT_WindowsVersion() >= 0x400) PRT_RecreateProfileList(dlg, kList);
    TVLBEmpty(List(dlg));
    PRT_FillProfileList(dlg, kList);
    gProfileBlock = g_session->connSettings;
    gProf.name[0] = '\0';
    SetNameField(dlg, "");
    SendDlgItemMessageA(dlg, kNameField, EM_LIMITTEXT, 63, 0);
    PRT_FillConnPage(dlg, Page(), gProf.pageType, &gProfileBlock, 1);
    EnableWindow(Item(dlg, kIcon), FALSE);
    EnableWindow(Item(dlg, kNew), FALSE);
    const PRT_CONNSETTINGS& a = g_session->connSettings;
    // The session's current profile is opened at once if it is still listed; otherwise no row is
    // selected and the page shows the session's settings.
    int row = a.connProfile[0] ? PRT_FindProfileRow(List(dlg), a.connProfile) : -1;
    if (row >= 0) {
        LoadRow(dlg, row);
        SendDlgItemMessageA(dlg, kNameField, EM_SETSEL, 0, -1);
    } else {
        ClearSelection(dlg);
    }
    ButtonStates(dlg);
    if (row >= 0) {
        EnableWindow(Item(dlg, kIcon), TRUE);
        EnableWindow(Item(dlg, kNew), TRUE);
    }
    SetFocus(Item(dlg, kNameField));
    gProf.changed = 0;
    gProf.justOpened = 1;
    gProf.started = 1;
}

INT_PTR CALLBACK ProfileFrameProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    // FALSE tells Windows to leave the focus alone, since Start has put it on the name field.
    case WM_INITDIALOG: Start(dlg); return FALSE;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_COMPAREITEM:
        // As the list's parent, the frame receives these messages and passes those carrying the
        // list's id on to it.
        if (wParam == kList) {
            SetWindowLongPtrA(dlg, DWLP_MSGRESULT, SendMessageA(List(dlg), msg, wParam, lParam));
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE: EndDialog(dlg, 0); return TRUE;
    case WM_COMMAND: break;
    default: return FALSE;
    }
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
    case kNameField:
        if (code == EN_CHANGE) NameEdited(dlg);
        break;
    case kList:
        if (code == LBN_SELCHANGE || code == LBN_DBLCLK || (code == 3 && PRT_WindowsVersion() >= 0x400)) RowPicked(dlg);
        break;
    case kAdd:
        if (AddProfile(dlg, NameField(dlg))) {
            // With the selection gone and the name still there, Add stays enabled; pressing it
            // again only beeps, because the name is now listed.
            ClearSelection(dlg);
            ButtonStates(dlg);
            FocusName(dlg);
            gProf.changed = 0;
        }
        break;
    case kModify:
        ModifyProfile(dlg);
        gProf.changed = 0;
        gProf.justOpened = 0;
        break;
    case kDelete:
        if (DeleteProfile(dlg, 1)) {
            // ButtonStates must follow, as ResetPage turns off two buttons that depend on the
            // name. The deleted name stays in the field, so Add is available for it.
            ResetPage(dlg);
            ClearSelection(dlg);
            ButtonStates(dlg);
            FocusName(dlg);
        }
        gProf.justOpened = 0;
        break;
    case kNew:
        if (gProf.changed && Ask(dlg, 2702, 2712) != IDYES) {
            KeepSelectionByName(dlg);
            break;
        }
        ResetPage(dlg);
        ClearSelection(dlg);
        // The old name stays but is fully selected, so typing replaces it.
        FocusName(dlg);
        EnableWindow(Item(dlg, kModify), FALSE);
        EnableWindow(Item(dlg, kDelete), FALSE);
        break;
    case kIcon: MakeIcon(dlg); break;
    case kMore:
        // The advanced dialog works on g_connWork, and the copy comes back only when it returns
        // nonzero; a cancelled dialog leaves the profile block as it was.
        g_connWork = gProfileBlock;
        if (PRT_AdvancedDialog(dlg, gProf.pageType)) {
            gProf.changed = 1;
            gProfileBlock = g_connWork;
        }
        break;
    case kHelp:
        g_main.helpUsed = 1;
        WinHelpA(dlg, PRT_String(IDS_HELPFILE).c_str(), HELP_CONTEXT, PRT_ConnHelpContext(gProf.pageType, 1));
        break;
    case kClose:
        if (gProf.changed && !gProf.justOpened && Ask(dlg, 2701, 2711) != IDYES) break;
        // Close ends with 1, while Cancel and the window's close box end with 0 and ask nothing.
        EndDialog(dlg, 1);
        break;
    case IDCANCEL: EndDialog(dlg, 0); break;
    default: return FALSE;
    }
    return TRUE;
}

}  // namespace

// Runs the dialog modally and returns 1 only when it was ended by Close; a cancelled dialog or one
// that could not be created gives 0. g_profileOpen is set just for that time.
int PRT_ProfileDialog(HWND owner) {
    gProf = {};
    const int active = g_session->connSettings.connType;
    gProf.pageType = active >= 0 && active <= 4 ? active : 0;
    g_profileOpen = 1;
    static const TVTABPROC procs[5] = {ProfilePageProc<0>, ProfilePageProc<1>, ProfilePageProc<2>,
                                       ProfilePageProc<3>, ProfilePageProc<4>};
    // The pages hold pointers to these strings, so the array must live until the dialog has
    // returned.
    std::string titles[5];
    TVTabPage pages[6] = {};
    // The frame with the list and buttons comes first and type t is page t + 1, which ShowPage and
    // the starting page below rely on.
    pages[0] = {"ALIASDLG", ProfileFrameProc, nullptr, 0, 1};
    for (int t = 0; t < 5; ++t) {
        titles[t] = PRT_String(820 + static_cast<UINT>(t));
        pages[t + 1] = {PRT_AliasPages[t], procs[t], titles[t].c_str(), t, 1};
    }
    int current = gProf.pageType + 1;
    INT_PTR r = TV_TabDialogBox(g_instance, owner, pages, 6, 10, &current);
    g_profileOpen = 0;
    return r == 1 ? 1 : 0;
}
