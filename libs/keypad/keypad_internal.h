// What the parts of tvkeypad share: the pad record, the pad state and the
// helpers around them.
#pragma once

#include "tvkeypad.h"

#include <memory>
#include <string>
#include <vector>

namespace tvkeypad {

inline constexpr int kMaxRows = 3;
inline constexpr int kMaxColumns = 15;
inline constexpr int kButtonHeight = 22;
inline constexpr int kTextLimit = 20;
inline constexpr int kFirstButtonId = 1224;
inline constexpr int kScrollRightId = 1125;
inline constexpr int kScrollLeftId = 1126;
inline constexpr UINT kClickTimer = 1;
inline constexpr WORD kAliasRequest = 98;

// String ids of the library.
inline constexpr UINT IDS_PAD_CLASS = 32;
inline constexpr UINT IDS_ROWCOL = 34;
inline constexpr UINT IDS_INDXNAME = 35;
inline constexpr UINT IDS_KEYNAME = 36;

struct PadState;

}  // namespace tvkeypad

// The pad record: one per pad, in locked global memory, its handle in the
// pad window's extra word 0.
struct BPstruct {
    char profile[512];
    char padClass[256];
    char mainSection[256];
    char descrSection[256];
    char posSection[256];
    HGLOBAL self;                 // the record's own global handle
    tvkeypad::PadState* state;
    HINSTANCE hostInstance;
    HINSTANCE libraryInstance;
    HWND host;                    // receives the pad's messages (the dialog while it runs)
    HWND savedHost;
    HWND pad;
    DWORD busy;
    DWORD shown;
    HWND lastFocus;
    KMMAP* keyMap;
    char suffix[12];
    HWND padForHost;
    char helpFile[260];
    WORD macroValue;
    DWORD helpContext;
    DWORD macroHelpId;
};

namespace tvkeypad {

// The pad state: private to the library, owned by the record.
struct PadState {
    int rows = 1;
    int columns = 8;
    int textLimit = kTextLimit;
    int newColumns = 0;
    int previousCapacity = 0;
    std::string work1, work2;       // work texts (growable: entries are up to 511 characters)
    std::string currentName;        // also "LastDescrStr"
    std::string secondName;
    BPLIST descr{}, pos{}, alias{};
    int entryCount = 0;
    int descrSelRow = 1;
    int curDescrSel = 0;
    std::string currentText;
    int showFlag = 0;
    bool narrow = false;
    int configMode = 0;
    int followY = 1;
    int changed = 0;
    int trash = 0;
    int x = -1, y = 0, width = 0, height = 0;
    int neededWidth = 0;
    int firstVisible = 1;
    HWND* buttons = nullptr;        // rows x columns, in moveable global memory
    HGLOBAL buttonsHandle = nullptr;
    HWND scrollLeft = nullptr, scrollRight = nullptr;
    HFONT font = nullptr;
    int aliasLoaded = 0;
    int preselect = 0;
    std::string preselectName;
    WNDPROC buttonProc = nullptr;
    // Clicks.
    int pendingId = 0;
    bool clickPending = false;
    // Drags of the configuration dialog.
    HWND dragTarget = nullptr;
    POINT dragPoint{};
    HWND dragSource = nullptr;
    int dialogWidth = 0, dialogHeight = 0, descrMinHeight = 0;
    int dialogClientHeight = 0;     // the configuration dialog's, before the pad was shown
    // The configuration dialog: its list's entry texts, the drag under way,
    // its bitmaps.
    std::vector<std::unique_ptr<std::string>> listItems;
    bool dragging = false;
    HBITMAP mark = nullptr, trashClosed = nullptr, trashOpen = nullptr;
};

PadState& State(BPstruct* bp);
BPstruct* RecordOf(HWND pad);
HINSTANCE Module();

// Initial values of a record (and of a reset).
void InitDllVariables(BPstruct* bp);
void LoadAliasList(BPstruct* bp);
void CopyBPtoBP(BPstruct* from, BPstruct* to);
void DeleteAllLists(BPstruct* bp);

// The text of an entry "key=value" split at its first "=".
std::string EntryKey(const char* entry);
std::string EntryValue(const char* entry);
// The value of the entry `key` of a list ("" and false when absent).
bool LookUp(BPLIST* list, const std::string& key, std::string* value);
// Removes exactly the entry `key` of a list.
void RemoveEntry(BPLIST* list, const std::string& key);

// The pad window (view.cpp).
BOOL RegisterPadClass();
HWND CreatePadWindow(BPstruct* bp, HWND host, int mode);
void DestroyPadWindow(BPstruct* bp);
void ShowPad(BPstruct* bp, int show);
void LayOut(BPstruct* bp);
void PutNames(BPstruct* bp);
void PlaceName(BPstruct* bp, HWND button, const std::string& name);
std::string PositionKey(BPstruct* bp, int id);
// Takes the toggle state of Shift and Alt out of the keyboard state, so a
// modified click that opened the configuration leaves no key latched.
void ClearShiftAlt();
void CalcDimensions(HWND host, BPstruct* bp);
void AddNameToEmptyButton(BPstruct* bp, const std::string& name);
void DeleteNameFromButtons(BPstruct* bp, const std::string& name);
bool LastRowFull(BPstruct* bp);
bool LastRowEmpty(BPstruct* bp);

// The configuration dialog (confdlg.cpp): 1 when the result is taken over.
INT_PTR RunConfigurator(BPstruct* bp);

}  // namespace tvkeypad
