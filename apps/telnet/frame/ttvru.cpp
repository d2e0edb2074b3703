// The recent-scripts list and its menu items.
#include "ttvru.h"

#include "mainfrm.h"
#include "menuedit.h"
#include "resource.h"
#include "session_calls.h"

#include <platform/win32.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Holds the recent scripts in one heap-allocated list and copies it to and from the configuration
// file and the frame's menu. Load fills the list, Add moves or inserts a file at slot 0, Save
// writes the slots back, and BuildMenu replaces the menu items. Add changes memory only, so a
// caller that wants the change stored or shown must call Save or BuildMenu afterwards. Slots 0 to
// count - 1 are the ones in use, and the lookups refuse any index outside them.
constexpr char kSection[] = "Recent File List";
constexpr char kKeyFormat[] = "File%d";
constexpr int kPathMax = 255;

struct Entry {
    std::string path;
    int mode = 1;
};

struct List {
    Entry slots[TTVRU_MAX];
    int count = 0;
    // Separators and items the last BuildMenu added, over all places. Above zero it tells the next
    // build that there is a separator of its own to take out.
    int menuItems = 0;
};

List* gList = nullptr;

bool HaveConfigFile() {
    const char* path = PORTING_SettingText(1);
    return path != nullptr && path[0] != '\0';
}

std::string Clipped(const char* file) {
    std::string path = file != nullptr ? file : "";
    if (path.size() > static_cast<size_t>(kPathMax)) path.resize(kPathMax);
    return path;
}

// Load, Add and BuildMenu come through here and so work without a prior Init. Save and the lookups
// answer 0 while there is no list.
List& Ensure() {
    if (gList == nullptr) TTVRU_Init();
    return *gList;
}

}  // namespace

int TTVRU_Init() {
    delete gList;
    gList = new List();
    return 1;
}

// "a,b.scr,2" gives "a,b.scr" and "2". "a,b.scr" has a tail that is no number, so the whole text
// is the path and the mode comes back empty. A bare trailing comma also stays in the path. Either
// output may be null, and each is cut to its size and terminated.
int TTVRU_SplitEntry(const char* text, char* file, int fileSize, char* mode, int modeSize) {
    const std::string value = text != nullptr ? text : "";
    std::string path = value;
    std::string number;
    const size_t comma = value.rfind(',');
    if (comma != std::string::npos) {
        std::string tail = value.substr(comma + 1);
        bool digits = !tail.empty();
        for (char c : tail) digits = digits && std::isdigit(static_cast<unsigned char>(c));
        if (digits) {
            path = value.substr(0, comma);
            number = tail;
        }
    }
    if (file != nullptr && fileSize > 0) lstrcpynA(file, path.c_str(), fileSize);
    if (mode != nullptr && modeSize > 0) lstrcpynA(mode, number.c_str(), modeSize);
    return 1;
}

int TTVRU_Load() {
    List& list = Ensure();
    if (!HaveConfigFile()) return 0;
    list.count = 0;
    for (int n = 0; n < TTVRU_MAX; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, kKeyFormat, n);
        char value[kPathMax + 1] = "";
        PREFERIO_GetProfileString(kSection, key, "", value, sizeof value);
        char file[kPathMax + 1] = "", mode[16] = "";
        TTVRU_SplitEntry(value, file, sizeof file, mode, sizeof mode);
        // The first missing or empty key ends the list: with File0, File1 and File3 stored, only
        // two entries are read.
        if (file[0] == '\0') break;
        list.slots[n].path = file;
        // An entry without a mode runs as the scripts ran by default.
        list.slots[n].mode = mode[0] != '\0' ? std::atoi(mode) : 1;
        list.count = n + 1;
    }
    return 1;
}

int TTVRU_Save() {
    if (gList == nullptr || !HaveConfigFile()) return 0;
    for (int n = 0; n < gList->count; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, kKeyFormat, n);
        const std::string value = gList->slots[n].path + "," + std::to_string(gList->slots[n].mode);
        PREFERIO_WriteProfileString(kSection, key, value.c_str());
    }
    return 1;
}

int TTVRU_Free() {
    delete gList;
    gList = nullptr;
    return 1;
}

int TTVRU_Find(const char* file, int* index) {
    if (gList == nullptr || file == nullptr) return 0;
    for (int n = 0; n < gList->count; ++n) {
        if (lstrcmpiA(gList->slots[n].path.c_str(), file) == 0) {
            if (index != nullptr) *index = n;
            return 1;
        }
    }
    return 0;
}

// A file already listed, compared without regard to case, is taken out first, so it moves to the
// front instead of appearing twice. Adding C to A, B, C closes the gap to A, B and ends as C, A,
// B.
int TTVRU_Add(const char* file) {
    List& list = Ensure();
    int found = -1;
    if (TTVRU_Find(file, &found)) {
        for (int n = found; n + 1 < list.count; ++n) list.slots[n] = list.slots[n + 1];
        list.slots[list.count - 1] = Entry();
        --list.count;
    }
    // With 9 entries, kept is 8: slots 0-7 move to 1-8, the oldest is overwritten and the count
    // stays 9. The shift runs from the end so no entry is overwritten before it is copied.
    const int kept = list.count < TTVRU_MAX ? list.count : TTVRU_MAX - 1;
    for (int n = kept; n > 0; --n) list.slots[n] = list.slots[n - 1];
    list.slots[0].path = Clipped(file);
    list.slots[0].mode = static_cast<int>(PORTING_GetInt(63));
    list.count = kept + 1;
    return 1;
}

int TTVRU_GetName(char* buffer, int size, int n) {
    if (gList == nullptr || n < 0 || n >= gList->count || buffer == nullptr || size <= 0) return 0;
    lstrcpynA(buffer, gList->slots[n].path.c_str(), size);
    return 1;
}

int TTVRU_GetMode(int* mode, int n) {
    if (gList == nullptr || n < 0 || n >= gList->count || mode == nullptr) return 0;
    *mode = gList->slots[n].mode;
    return 1;
}

int TTVRU_Count() { return gList != nullptr ? gList->count : 0; }

int TTVRU_BuildMenu(HMENU) {
    List& list = Ensure();
    CCustMenu& menu = MAINFRM_CustMenu();
    // Only a separator this list put there goes: a menu that never had the
    // list's items keeps what follows "&Start Recording...".
    if (list.menuItems > 0) {
        for (int uid : MAINFRM_FindPlaces(IDM_RECORD)) menu.DeleteSeparatorAfter(uid);
    }
    // Items get consecutive ids from the first, so the first id that cannot be removed ends the
    // search.
    for (UINT id = IDM_SCRIPT_MRU_FIRST; id <= IDM_SCRIPT_MRU_FIRST + TTVRU_MAX - 1; ++id) {
        if (!MAINFRM_RemoveMenuItems(id, 0, 1)) break;
    }
    list.menuItems = 0;
    if (list.count == 0) return 1;
    // The path is read afresh for each place, after the insertions made at earlier ones.
    for (int uid : MAINFRM_FindPlaces(IDM_RECORD)) {
        int path[CUSTMENU_MAX_DEPTH + 1];
        int depth = 0;
        if (!menu.GetPathByUniqueID(uid, path, depth) || depth < 1) continue;
        const int at = path[depth - 1];
        if (menu.AddSeparatorAfter(uid) < 0) continue;
        ++list.menuItems;
        for (int i = 0; i < list.count; ++i) {
            const std::string text = "&" + std::to_string(i + 1) + " " + list.slots[i].path;
            // With the record item at position 4, the separator takes 5 and the entries go to 6, 7
            // and so on.
            path[depth - 1] = at + 2 + i;
            if (menu.AddMenuItem(IDM_SCRIPT_MRU_FIRST + static_cast<UINT>(i), text.c_str(), path, depth, FALSE,
                                 TRUE) >= 0) {
                ++list.menuItems;
            }
        }
    }
    return 1;
}
