// The internet-links library: the least its callers rely on. A links menu
// is a popup of two links placed through the menu engine's callback,
// offered messages are not handled, registrations are kept and every call
// is logged.
#include "tvzephlo.h"

#include <platform/kernel.h>
#include <platform/strings.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

TV_MODULE_ORDINALS({103, "ZEPHLO_Create"}, {104, "ZEPHLO_Destroy"}, {111, "ZEPHLO_OfferMessage"},
                   {112, "ZEPHLO_UnregisterSession"}, {113, "ZEPHLO_RegisterSession"});

namespace {

struct Registered {
    ZEPHLO_SESSION record;
    std::string caption;
    std::string program;
};

std::map<DWORD, Registered> gSessions;
int gOffers = 0;
ZEPHLOOFFERHOOK gOfferHook = nullptr;
DWORD gNextHandle = 1;
std::string gLog;

void Log(const std::string& line) {
    gLog += line;
    gLog += '\n';
    OutputDebugStringA(("tvzephlo: " + line).c_str());
}

}  // namespace

namespace {

// The two links every menu offers: their texts and stock kinds.
struct Link {
    const char* text;
    UINT kind;
};
constexpr Link kLinks[] = {{"Links &Home Page", 0x101}, {"Links &Support", 0x107}};

// Ids the library never takes: another part of the family owns them.
constexpr UINT kReservedFirst = 10100;
constexpr UINT kReservedLast = 11099;

// A menu of 103: its popup (null: switched off) and the menu it was put in.
struct Made {
    HMENU popup;
    HMENU parent;
};
std::map<DWORD, Made> gMenus;
DWORD gNextMenu = 1;

// The next usable id at or after `id` within the record's range; 0 when
// the range is used up.
UINT NextId(UINT id, UINT last) {
    if (id >= kReservedFirst && id <= kReservedLast) id = kReservedLast + 1;
    return id != 0 && id <= last ? id : 0;
}

}  // namespace

// The record's named fields, for the log: what a host registered.
std::string RecordText(const tagZEPHLO_CREATESTRUCT* create) {
    char text[256];
    std::snprintf(text, sizeof text, "app=%s module=%u frame=%u ids=%u-%u flags=%u host=%d engine=%d",
                  create->lpszAppName ? create->lpszAppName : "",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(create->hModule)),
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(create->hFrame)), create->nFirstID,
                  create->nLastID, static_cast<unsigned>(create->dwFlags), create->pfnHost ? 1 : 0,
                  create->pfnMenu ? 1 : 0);
    return text;
}

DWORD WINAPI ZEPHLO_Create(const tagZEPHLO_CREATESTRUCT* create) {
    if (!create || create->cbSize != sizeof(tagZEPHLO_CREATESTRUCT)) {
        Log("103 refused");
        return 0;
    }
    UINT ids[2] = {};
    UINT next = create->nFirstID;
    for (UINT& id : ids) {
        id = NextId(next, create->nLastID);
        if (id == 0) {
            Log("103 refused: no command ids left");
            return 0;
        }
        next = id + 1;
    }
    if (!create->pfnMenu) {
        // A host without a menu engine (the printer registers its main
        // dialog so): nothing to call back. Switched off it gets no menu;
        // otherwise the links go at the end of its window's menu bar.
        HMENU popup = nullptr;
        HMENU parent = create->hFrame ? GetMenu(create->hFrame) : nullptr;
        if (!(create->dwFlags & ZEPHLO_FLAG_REMOVED) && parent) {
            popup = CreatePopupMenu();
            for (int i = 0; i < 2; ++i) AppendMenuA(popup, MF_STRING, ids[i], kLinks[i].text);
            if (!AppendMenuA(parent, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "Links")) {
                DestroyMenu(popup);
                popup = nullptr;
            }
        }
        const DWORD handle = gNextMenu++;
        gMenus[handle] = Made{popup, popup ? parent : nullptr};
        Log("103 " + RecordText(create) + " handle=" + std::to_string(handle) + (popup ? "" : " no menu"));
        return handle;
    }
    const ZEPHLOMENUPROC engine = create->pfnMenu;
    HMENU help = reinterpret_cast<HMENU>(engine(ZEPHLO_MSG_HELPMENU, nullptr, 0, 0, 0, nullptr));
    for (int i = 0; i < 2; ++i) engine(ZEPHLO_MSG_APPEND, help, -1, MF_STRING, ids[i], kLinks[i].text);
    for (int i = 0; i < 2; ++i) engine(ZEPHLO_MSG_STOCK, nullptr, 0, kLinks[i].kind, ids[i], nullptr);
    HMENU popup = nullptr;
    HMENU parent = nullptr;
    if (create->dwFlags & ZEPHLO_FLAG_REMOVED) {
        engine(ZEPHLO_MSG_SWITCHEDOFF, nullptr, 0, 0, 0, nullptr);
    } else {
        popup = CreatePopupMenu();
        for (int i = 0; i < 2; ++i) AppendMenuA(popup, MF_STRING, ids[i], kLinks[i].text);
        parent = create->hParentMenu ? create->hParentMenu : GetMenu(create->hFrame);
        BOOL placed = FALSE;
        if (parent && create->hParentMenu)
            placed = InsertMenuA(parent, static_cast<UINT>(create->nPosition), MF_BYPOSITION | MF_POPUP,
                                 reinterpret_cast<UINT_PTR>(popup), "");
        else if (parent)
            placed = AppendMenuA(parent, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "");
        if (!placed) {
            // Nowhere to show it: the engine is not told of a menu it
            // cannot find.
            DestroyMenu(popup);
            popup = nullptr;
        } else {
            engine(ZEPHLO_MSG_ANNOUNCED, nullptr, 0, 0, 0, nullptr);
        }
    }
    const DWORD handle = gNextMenu++;
    gMenus[handle] = Made{popup, popup ? parent : nullptr};
    Log("103 flags=" + std::to_string(create->dwFlags) + " position=" + std::to_string(create->nPosition) +
        " ids=" + std::to_string(ids[0]) + "," + std::to_string(ids[1]) + " handle=" + std::to_string(handle) +
        (popup ? "" : " no menu"));
    return handle;
}

void WINAPI ZEPHLO_Destroy(DWORD handle) {
    auto it = gMenus.find(handle);
    if (it != gMenus.end()) {
        const Made made = it->second;
        gMenus.erase(it);
        // Off the menu it was put in first (a host may free it while its
        // bar still shows it), so that menu never holds a freed popup.
        if (made.popup && made.parent && IsMenu(made.parent)) {
            for (int i = GetMenuItemCount(made.parent) - 1; i >= 0; --i)
                if (GetSubMenu(made.parent, i) == made.popup) RemoveMenu(made.parent, static_cast<UINT>(i), MF_BYPOSITION);
        }
        if (made.popup && IsMenu(made.popup)) DestroyMenu(made.popup);
    }
    Log("104 handle=" + std::to_string(handle));
}

HMENU WINAPI ZEPHLO_GetMenu(DWORD handle) {
    auto it = gMenus.find(handle);
    return it != gMenus.end() ? it->second.popup : nullptr;
}

LRESULT WINAPI ZEPHLO_OfferMessage(DWORD handle, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   BOOL* handled) {
    ++gOffers;
    if (handled) *handled = FALSE;
    if (gOfferHook && handled) return gOfferHook(handle, window, message, wParam, lParam, handled);
    return 0;
}

void WINAPI ZEPHLO_UnregisterSession(DWORD handle) {
    gSessions.erase(handle);
    Log("112 handle=" + std::to_string(handle));
}

DWORD WINAPI ZEPHLO_RegisterSession(const ZEPHLO_SESSION* record, const char* caption, const char* program) {
    if (!record || record->size != sizeof(ZEPHLO_SESSION)) {
        Log("113 refused");
        return 0;
    }
    const DWORD handle = gNextHandle++;
    gSessions[handle] = {*record, caption ? caption : "", program ? program : ""};
    Log("113 kind=" + std::to_string(record->kind1) + "/" + std::to_string(record->kind2) +
        " caption=" + (caption ? caption : "") + " handle=" + std::to_string(handle));
    return handle;
}

int WINAPI ZEPHLO_GetCallLog(char* buffer, int size) {
    if (!buffer || size <= 0) return static_cast<int>(gLog.size());
    lstrcpynA(buffer, gLog.c_str(), size);
    return lstrlenA(buffer);
}

int WINAPI ZEPHLO_GetSessionCount(void) { return static_cast<int>(gSessions.size()); }

int WINAPI ZEPHLO_GetOfferCount(void) { return gOffers; }

void WINAPI ZEPHLO_SetOfferHook(ZEPHLOOFFERHOOK hook) { gOfferHook = hook; }

void WINAPI ZEPHLO_ResetForTest(void) {
    gSessions.clear();
    gMenus.clear();
    gOffers = 0;
    gOfferHook = nullptr;
    gLog.clear();
}
