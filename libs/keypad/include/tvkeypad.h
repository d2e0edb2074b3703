// tvkeypad: the button pad. A host window gets a strip of up to 3 x 15
// named buttons; a click hands the name's text (a key macro) to the host
// with WM_BP_RUNMACRO. Names, texts and places are configured in the pad's
// dialog and kept per terminal family in the host's profile file.
// Exports by name, C linkage.
#pragma once

#include <platform/win32.h>

#define TVKEYPADAPI TV_EXTERN_C TVAPI_EXPORT

struct KMMAP;

// To the host: run the text at lParam (valid during the call) as a key macro.
#define WM_BP_RUNMACRO 1071
// To the host, as WM_COMMAND: the user asks to configure the pad.
#define IDM_BUTTON_PAD 273

struct BPstruct;

// The pad.
TVKEYPADAPI HWND BPCreateButtonPad(HWND hHost, int nMode);
TVKEYPADAPI HWND BPCreateButtonPadWithMacroHelpId(HWND hHost, DWORD dwMacroHelpId, int nMode);
TVKEYPADAPI int BPInitTables(HWND hPad, KMMAP* pMap);
TVKEYPADAPI int BPGetConfiguration(HWND hPad, LPCSTR lpszProfile, LPCSTR lpszSuffix, int nOperation, int nShow);
TVKEYPADAPI BPstruct* BPShowButtonPad(HWND hPad, int nShow);
TVKEYPADAPI void BPGetButtonPadSize(HWND hPad, int* pSize);
TVKEYPADAPI void BpView_OnSize(HWND hParent, HWND hPad, UINT nType, int nWidth, int nY);
// Shows and repaints every button of the pad.
TVKEYPADAPI void BpView_ShowButtons(BPstruct* bp);
// Puts the current name on every named button that shows another name,
// rewriting the button's place.
TVKEYPADAPI void BpView_ModifyNamesInButtonPad(BPstruct* bp);
TVKEYPADAPI int BPButtonPadIsFlag(HWND hPad, int nWhich);
TVKEYPADAPI int BPConfigure(HWND hParent, HWND hPad, LPCSTR lpszHelpFile, WORD wValue, DWORD dwHelpContext);
TVKEYPADAPI int BPConfigureWithMacroHelpId(HWND hParent, HWND hPad, LPCSTR lpszHelpFile, WORD wValue,
                                           DWORD dwHelpContext, DWORD dwMacroHelpId);
TVKEYPADAPI int BPConfigureWithInstance(HINSTANCE hInstance, HWND hParent, HWND hPad, LPCSTR lpszHelpFile,
                                        WORD wValue, DWORD dwHelpContext, DWORD dwMacroHelpId);
TVKEYPADAPI void BPDestroyButtonPad(HWND hPad);
TVKEYPADAPI BPstruct* GetBPstructFromChild(HWND hWnd);
TVKEYPADAPI void BP_Version(void);

// The library's table of (key, value) pairs.
TVKEYPADAPI int AddEntryToTable(DWORD dwKey, DWORD dwValue);
TVKEYPADAPI DWORD FindEntryInDllTable(DWORD dwValue);

// The store.
TVKEYPADAPI int BcPadConf_LoadConfig(BPstruct* bp);
TVKEYPADAPI void BcPadConf_SaveConfig(BPstruct* bp);
TVKEYPADAPI void BcPadConf_DeleteLists(BPstruct* bp);
TVKEYPADAPI void BcPadConf_RefreshConfig(BPstruct* bp);
TVKEYPADAPI int BcPadConf_CheckDescrListIndexRange(BPstruct* bp);
TVKEYPADAPI void MapToTerminalType(BPstruct* bp);

// The name lists: one current list at a time.
struct BPNODE {
    int keyNum;
    char* text;
    BPNODE* next;
    BPNODE* prev;
};
struct BPLIST {
    BPNODE* first;
    BPNODE* last;
    BPNODE* current;
    int count;
};
TVKEYPADAPI void init_list(BPLIST* list);
TVKEYPADAPI int* switch_to_list(BPLIST* list);
TVKEYPADAPI void add_elem(LPCSTR text, int keyNum, BPstruct* bp);
TVKEYPADAPI int find_elem(int keyNum);
TVKEYPADAPI int is_present(int keyNum);
TVKEYPADAPI int is_string_present(LPCSTR name);
TVKEYPADAPI void delete_elem(LPCSTR text);
TVKEYPADAPI void delete_list(BPLIST* list);
TVKEYPADAPI void modify_string(BPstruct* bp, LPCSTR text);
TVKEYPADAPI LPCSTR get_string(void);
TVKEYPADAPI int get_keyNum(void);
TVKEYPADAPI BPNODE* get_next(void);
TVKEYPADAPI BPNODE* get_prev(void);
TVKEYPADAPI int to_head(void);
TVKEYPADAPI int to_tail(void);
TVKEYPADAPI int to_next(void);
TVKEYPADAPI int to_prev(void);
TVKEYPADAPI int get_count(void);
TVKEYPADAPI int is_list_empty(void);
TVKEYPADAPI int generate_unique_key(void);
TVKEYPADAPI void ListDup(BPNODE* first, BPLIST* destination, BPstruct* bp);
