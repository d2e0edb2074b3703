// The send and receive option dialogs: one tabbed dialog of tvtoolbox each,
// a page per protocol. The page showing at OK is the protocol of the next
// transfer; OK checks its path, then stores every page into the handle.
#include "aftinternal.h"

#include <platform/files.h>
#include <tvcore32.h>
#include <tvfileio.h>
#include <tvkeycfg.h>
#include <tvtoolbox.h>

#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace aft {
namespace {

// Controls every page has.
constexpr WORD kPathEdit = 504;
constexpr WORD kBrowse = 503;
constexpr WORD kKermitType = 361;
constexpr WORD kKermitSevenBit = 364;
constexpr WORD kXmodemAdditive = 400;
constexpr WORD kXmodemCrc = 401;
constexpr WORD kZmodemOverwrite = 421;
constexpr WORD kHelp = 501;
constexpr UINT kSetRange = NBM_SETRANGE;
constexpr int kKeyConfigLibrary = 21;

// A check box and the 32-bit field of the protocol's block it shows.
struct Box {
    WORD id;
    // Byte offset within the protocol's own block. Field reads and writes an int32_t there, so the
    // member named in a table row must be 32 bits wide.
    size_t offset;
    bool inverted;  // checked when the field is 0
};

// One row describes one protocol's page. Fill, Store and Command are driven by it, so a new check
// box normally needs only a new entry in boxes.
struct Page {
    WORD templateId;
    int protocol;
    WORD macroEdit;
    WORD build;
    std::vector<Box> boxes;
    // 0 means the page has no such box, and Fill and Store then skip it.
    WORD number = 0;  // the ASCII page's numeric box
};

#define AT(type, field) offsetof(type, field)

// The row at index n must be the row of protocol n: PageOf indexes by protocol, while Fill and
// Store go by the row's own protocol field. Rows out of order would show one protocol's page and
// change another's block.
const Page kSendPages[AFT_PROTO_COUNT] = {
    {750, AFT_PROTO_ASCII, 356, 357, {{354, AT(AFT_ASCII_BLOCK, StripLF), false}}, 353},
    {766, AFT_PROTO_BPLUS, 445, 446,
     {{440, AT(AFT_BPLUS_BLOCK, UseFullPath), false},
      {443, AT(AFT_BPLUS_BLOCK, SendFileInfo), false},
      {442, AT(AFT_BPLUS_BLOCK, ResumeDownLoad), false},
      {441, AT(AFT_BPLUS_BLOCK, CheckMethod), false},
      {447, AT(AFT_BPLUS_BLOCK, SHostInitiated), false}}},
    {751, AFT_PROTO_KERMIT, 369, 370,
     {{362, AT(AFT_KERMIT_BLOCK, DisableRLE), true},
      {364, AT(AFT_KERMIT_BLOCK, BinaryPrefix), false},
      {363, AT(AFT_KERMIT_BLOCK, UseFullPathName), false},
      {366, AT(AFT_KERMIT_BLOCK, IncludeSubDirs), false},
      {371, AT(AFT_KERMIT_BLOCK, SHostInitiated), false}}},
    {752, AFT_PROTO_XMODEM, 404, 405, {{kXmodemAdditive, AT(AFT_XMODEM_BLOCK, AdditiveChecksum), false},
                                      {kXmodemCrc, AT(AFT_XMODEM_BLOCK, AdditiveChecksum), true}}},
    {753, AFT_PROTO_XMODEM1K, 432, 433, {{430, AT(AFT_XMODEM1K_BLOCK, UseOption_G), false}}},
    {754, AFT_PROTO_YMODEM, 414, 415,
     {{410, AT(AFT_YMODEM_BLOCK, UseFullPathName), false},
      {411, AT(AFT_YMODEM_BLOCK, IncludeSubDirs), false},
      {412, AT(AFT_YMODEM_BLOCK, UseOption_G), false}}},
    {755, AFT_PROTO_ZMODEM, 425, 426,
     {{420, AT(AFT_ZMODEM_BLOCK, UseFullPathName), false},
      {422, AT(AFT_ZMODEM_BLOCK, IncludeSubDirs), false},
      {423, AT(AFT_ZMODEM_BLOCK, CrashRecovery), false},
      {427, AT(AFT_ZMODEM_BLOCK, SHostInitiated), false}}},
};

// Same order rule as the send table. Most boxes here name the same fields as their send
// counterparts, so a setting such as CheckMethod changed in one dialog also shows in the other.
// The host-initiated boxes are separate, with an S and an R field.
const Page kReceivePages[AFT_PROTO_COUNT] = {
    {758, AFT_PROTO_ASCII, 356, 357, {{354, AT(AFT_ASCII_BLOCK, StripLF), false}}, 352},
    {767, AFT_PROTO_BPLUS, 445, 446,
     {{440, AT(AFT_BPLUS_BLOCK, UseFullPath), false},
      {442, AT(AFT_BPLUS_BLOCK, ResumeDownLoad), false},
      {441, AT(AFT_BPLUS_BLOCK, CheckMethod), false},
      {447, AT(AFT_BPLUS_BLOCK, RHostInitiated), false}}},
    {759, AFT_PROTO_KERMIT, 369, 370,
     {{362, AT(AFT_KERMIT_BLOCK, DisableRLE), true},
      {364, AT(AFT_KERMIT_BLOCK, BinaryPrefix), false},
      {363, AT(AFT_KERMIT_BLOCK, UseFullPathName), false},
      {371, AT(AFT_KERMIT_BLOCK, RHostInitiated), false}}},
    {760, AFT_PROTO_XMODEM, 404, 405, {{kXmodemAdditive, AT(AFT_XMODEM_BLOCK, AdditiveChecksum), false},
                                      {kXmodemCrc, AT(AFT_XMODEM_BLOCK, AdditiveChecksum), true}}},
    {761, AFT_PROTO_XMODEM1K, 432, 433, {{430, AT(AFT_XMODEM1K_BLOCK, UseOption_G), false}}},
    {762, AFT_PROTO_YMODEM, 414, 415,
     {{410, AT(AFT_YMODEM_BLOCK, UseFullPathName), false}, {412, AT(AFT_YMODEM_BLOCK, UseOption_G), false}}},
    {763, AFT_PROTO_ZMODEM, 425, 426,
     {{420, AT(AFT_ZMODEM_BLOCK, UseFullPathName), false},
      {423, AT(AFT_ZMODEM_BLOCK, CrashRecovery), false},
      {427, AT(AFT_ZMODEM_BLOCK, RHostInitiated), false}}},
};

#undef AT

// Tab captions, indexed by protocol like the page tables, so the order must match theirs.
const char* const kLabels[AFT_PROTO_COUNT] = {"Ascii", "CIS B+", "Kermit", "Xmodem", "Xmodem1K", "Ymodem", "Zmodem"};

// The dialog being shown (modal: one at a time on a thread).
struct Run {
    AFT_INSTANCE* h;
    bool send;
};
// Set by Show for as long as the dialog runs. The dialog procedures find their handle through it
// and ignore messages while it is null.
thread_local Run* gRun = nullptr;

// Does no range check: the caller must pass a protocol from 0 to AFT_PROTO_COUNT - 1.
const Page& PageOf(bool send, int protocol) { return (send ? kSendPages : kReceivePages)[protocol]; }

// Returns a reference into the handle's block, so Fill reads and Store writes through the same
// expression. The offset must come from the block type that belongs to this protocol.
int32_t& Field(AFT_INSTANCE* h, int protocol, size_t offset) {
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(h->Blocks[protocol]) + offset);
}

// Pages reuse control ids, 504 being the path edit on each of them, so an id means something only
// together with its page's template. TV_TabGetID turns the pair into the id used in the running
// dialog.
HWND Control(HWND dialog, const Page& page, WORD id) {
    return GetDlgItem(dialog, TV_TabGetID(dialog, id, MAKEINTRESOURCE(page.templateId)));
}

// The same translation as Control, for calls such as CheckDlgButton that take an id and not a
// window.
int RunId(HWND dialog, const Page& page, WORD id) {
    return TV_TabGetID(dialog, id, MAKEINTRESOURCE(page.templateId));
}

// Points into the handle's block and is not a copy: writing through it changes the stored path.
// Callers treat the buffer as 1024 bytes, terminator included.
char* PathOf(AFT_INSTANCE* h, int protocol, bool send) {
    return send ? h->Blocks[protocol]->SFile : h->Blocks[protocol]->RFile;
}

char* MacroOf(AFT_INSTANCE* h, int protocol, bool send) {
    return send ? h->Blocks[protocol]->SMacro : h->Blocks[protocol]->RMacro;
}

// The limit counts characters without the terminator, hence the extra byte. A missing control
// reads as "".
std::string TextOf(HWND control, int limit) {
    std::vector<char> buffer(static_cast<size_t>(limit) + 1, 0);
    if (control) GetWindowTextA(control, buffer.data(), limit + 1);
    return buffer.data();
}

// Here size is the whole buffer, terminator included, and must be at least 1, since size - 1 would
// wrap at 0. A text of 1030 characters copied with size 1024 keeps its first 1023 and gets a zero
// after them.
void CopyCut(char* to, const std::string& text, size_t size) {
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(to, text.data(), n);
    to[n] = 0;
}

// Whether the page's protocol takes a file (not a folder) as its receive path.
bool ReceivesIntoAFile(int protocol) {
    return protocol == AFT_PROTO_ASCII || protocol == AFT_PROTO_XMODEM || protocol == AFT_PROTO_XMODEM1K;
}

// Loads one page from the handle when the page is initialised. Store is its reverse, so a control
// added to one needs its counterpart in the other.
void Fill(HWND dialog, AFT_INSTANCE* h, const Page& page, bool send) {
    const int p = page.protocol;
    SetWindowTextA(Control(dialog, page, kPathEdit), PathOf(h, p, send));
    SetWindowTextA(Control(dialog, page, page.macroEdit), MacroOf(h, p, send));
    for (const Box& b : page.boxes) {
        bool on = Field(h, p, b.offset) != 0;
        // An inverted box is checked when its field is 0. With AdditiveChecksum 0, box 400 (not
        // inverted) is cleared and box 401 (inverted) is checked, so one field drives both halves
        // of the pair.
        CheckDlgButton(dialog, RunId(dialog, page, b.id), (on != b.inverted) ? BST_CHECKED : BST_UNCHECKED);
    }
    if (page.number) {
        HWND box = Control(dialog, page, page.number);
        auto* ascii = BlockAs<AFT_ASCII_BLOCK>(h, AFT_PROTO_ASCII);
        SendMessageA(box, kSetRange, 1, MAKELPARAM(0, send ? 30000 : 60000));
        // The one numeric box stands for a different field in each direction: LineDelay when
        // sending, TimeOut when receiving.
        SetDlgItemInt(dialog, RunId(dialog, page, page.number),
                      static_cast<UINT>(send ? ascii->LineDelay : ascii->TimeOut), FALSE);
    }
    if (p == AFT_PROTO_KERMIT) {
        HWND list = Control(dialog, page, kKermitType);
        // Emptied first so that filling again adds no duplicates. Binary must be added before text
        // because the list index is used directly as IsTextMode: 0 for binary, 1 for text.
        SendMessageA(list, CB_RESETCONTENT, 0, 0);
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(kTextBinary).c_str()));
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(kTextText).c_str()));
        SendMessageA(list, CB_SETCURSEL, BlockAs<AFT_KERMIT_BLOCK>(h, p)->IsTextMode ? 1 : 0, 0);
    }
    if (p == AFT_PROTO_ZMODEM && send)
        TV_FillListBox(dialog, RunId(dialog, page, kZmodemOverwrite), kOverwriteFirst, kOverwriteLast,
                       BlockAs<AFT_ZMODEM_BLOCK>(h, p)->OverwriteMethod);
    // "Receive full path name" leaves the folder edit enabled: the sender's
    // folders only ever go below it.
    BOOL macros = h->HostKeyMap != nullptr;
    // Without a host key map there is nothing to build a macro with, so both macro controls are
    // greyed. Build tests for the map again itself.
    EnableWindow(Control(dialog, page, page.macroEdit), macros);
    EnableWindow(Control(dialog, page, page.build), macros);
}

// Writes one page's controls back into the handle. FrameProc calls it for each page of the table,
// and only after CheckPath has accepted the path.
void Store(HWND dialog, AFT_INSTANCE* h, const Page& page, bool send) {
    const int p = page.protocol;
    CopyCut(PathOf(h, p, send), TextOf(Control(dialog, page, kPathEdit), 1023), 1024);
    CopyCut(MacroOf(h, p, send), TextOf(Control(dialog, page, page.macroEdit), 259), 260);
    for (const Box& b : page.boxes) {
        if (b.inverted && b.id == kXmodemCrc) continue;  // the radio pair's other half
        bool checked = IsDlgButtonChecked(dialog, RunId(dialog, page, b.id)) == BST_CHECKED;
        // The reverse of the test in Fill: a checked inverted box stores 0, so checking box 362 on
        // the Kermit page leaves DisableRLE at 0.
        Field(h, p, b.offset) = (checked != b.inverted) ? 1 : 0;
    }
    if (page.number) {
        auto* ascii = BlockAs<AFT_ASCII_BLOCK>(h, AFT_PROTO_ASCII);
        if (send) {
            int value = 0;
            std::string text = TextOf(Control(dialog, page, page.number), 127);
            TVGetNumber(text.c_str(), &value);
            ascii->LineDelay = value;
        } else {
            // GetDlgItemInt gives 0 for text that is no number, and with the null third argument
            // that cannot be told from a typed 0.
            ascii->TimeOut = static_cast<int32_t>(GetDlgItemInt(dialog, RunId(dialog, page, page.number), nullptr, FALSE));
        }
    }
    if (p == AFT_PROTO_KERMIT) {
        LRESULT sel = SendMessageA(Control(dialog, page, kKermitType), CB_GETCURSEL, 0, 0);
        // No selection (-1) counts as binary here, whereas the Zmodem overwrite list below keeps
        // its old value in that case.
        BlockAs<AFT_KERMIT_BLOCK>(h, p)->IsTextMode = sel == 1 ? 1 : 0;
    }
    if (p == AFT_PROTO_ZMODEM && send) {
        LRESULT sel = SendMessageA(Control(dialog, page, kZmodemOverwrite), CB_GETCURSEL, 0, 0);
        if (sel >= 0) BlockAs<AFT_ZMODEM_BLOCK>(h, p)->OverwriteMethod = static_cast<int32_t>(sel);
    }
}

void Browse(HWND dialog, AFT_INSTANCE* h, const Page& page, bool send) {
    const int p = page.protocol;
    HWND edit = Control(dialog, page, kPathEdit);
    if (send) {
        TVGetOpenFileName(dialog, PathOf(h, p, true), 1024, "", Module(), kChooseSendTitle, kDefaultExtension,
                          kFileFilter);
        SetWindowTextA(edit, PathOf(h, p, true));
        return;
    }
    // Takes what the user has typed into the handle first, so that the picker is given the edit's
    // present text and not an older path.
    CopyCut(PathOf(h, p, false), TextOf(edit, 1023), 1024);
    if (ReceivesIntoAFile(p)) {
        TVGetSaveFileName(dialog, PathOf(h, p, false), 1024, "", Module(), kSaveAsTitle, kDefaultExtension,
                          kFileFilter);
        SetWindowTextA(edit, PathOf(h, p, false));
    } else {
        // The chosen folder arrives in h->Directory, not in the receive path. It reaches the path
        // when CheckPath or Store next reads the edit.
        TV_GetDirectoryEx(dialog, PathOf(h, p, false), h->Directory, sizeof h->Directory, TVDIR_ALLOWCREATE);
        SetWindowTextA(edit, h->Directory);
    }
}

// Loads the key configuration library just for this call and passes it the macro text through the
// host's key map. If the library or its entry point is not found, nothing changes.
void Build(HWND dialog, AFT_INSTANCE* h, const Page& page) {
    HINSTANCE library = TVLoadLibraryById(static_cast<TVLIBID>(kKeyConfigLibrary), 1, TRUE, nullptr);
    if (!library) return;
    auto build = reinterpret_cast<PFN_KC_BuildMacro>(GetProcAddress(library, "KC_BuildMacro"));
    HWND edit = Control(dialog, page, page.macroEdit);
    if (build && h->HostKeyMap) {
        char buffer[260] = {};
        CopyCut(buffer, TextOf(edit, 259), sizeof buffer);
        auto* map = static_cast<KMMAP*>(h->HostKeyMap);
        // The map borrows this local buffer for the length of the call. The pointer is cleared
        // again below because the buffer dies with this block.
        map->macro = buffer;
        map->macroSize = sizeof buffer;
        // The edit is updated only when the builder reports success; otherwise it keeps the text
        // it had.
        if (build(h->HostModule, Control(dialog, page, page.build), map, h->ParentWindow, h->MacroParam1,
                  h->MacroParam2))
            SetWindowTextA(edit, buffer);
        map->macro = nullptr;
    }
    // Must come after the last call through build, whose code lives in this library.
    FreeLibrary(library);
}

void Command(HWND dialog, AFT_INSTANCE* h, const Page& page, bool send, WORD id) {
    const int p = page.protocol;
    if (id == kBrowse) {
        Browse(dialog, h, page, send);
    } else if (id == page.build) {
        Build(dialog, h, page);
    } else if (p == AFT_PROTO_KERMIT && id == kKermitType) {
        LRESULT sel = SendMessageA(Control(dialog, page, kKermitType), CB_GETCURSEL, 0, 0);
        auto* kermit = BlockAs<AFT_KERMIT_BLOCK>(h, p);
        // Acts only on a real change, so choosing the same type again leaves a seven-bit box the
        // user set by hand alone. Going from text (1) to binary (0) checks that box, and going
        // back clears it. IsTextMode is updated at once so that the next choice compares with the
        // present one.
        if (sel >= 0 && sel != kermit->IsTextMode) {
            kermit->IsTextMode = static_cast<int32_t>(sel);
            CheckDlgButton(dialog, RunId(dialog, page, kKermitSevenBit), sel == 0 ? BST_CHECKED : BST_UNCHECKED);
        }
    }
}

// Copies the current page's path into the handle and checks it; false (with
// the message shown) when the dialog must stay open.
bool CheckPath(HWND dialog, AFT_INSTANCE* h, bool send) {
    // PageProc updates this field whenever a page becomes active, so at OK it names the page
    // showing.
    int p = send ? h->SProtocol : h->RProtocol;
    if (p < 0 || p >= AFT_PROTO_COUNT) return true;  // no page to read
    const Page& page = PageOf(send, p);
    char* path = PathOf(h, p, send);
    CopyCut(path, TextOf(Control(dialog, page, kPathEdit), 1023), 1024);
    // A path with wildcards names no single file or folder to look up, so it is accepted unchecked
    // in both directions.
    if (TV_HasWildCard(path)) return true;
    std::string text;
    if (send) {
        char name[1024];
        // The lookup gets a copy, so the path in the handle stays as typed.
        CopyCut(name, path, sizeof name);
        if (TV_FileExists(name, FALSE)) return true;
        text = Text(kCannotOpen) + " " + path;
        MessageBoxA(dialog, text.c_str(), Text(kSendCaption).c_str(), MB_ICONEXCLAMATION | MB_OK);
        return false;
    }
    char checked[1024];
    if (ReceivesIntoAFile(p)) {
        // For these protocols only the folder part has to exist, because the file itself may be
        // created by the transfer. An empty folder part is accepted by TV_IsDirectoryPath.
        char folder[1024] = {};
        TV_GetFilePath(path, folder);
        CopyCut(checked, folder, sizeof checked);
    } else {
        CopyCut(checked, path, sizeof checked);
    }
    if (TV_IsDirectoryPath(checked)) return true;
    text = Text(kInvalidPath) + " " + checked + ".";
    MessageBoxA(dialog, text.c_str(), Text(kReceiveCaption).c_str(), MB_ICONEXCLAMATION | MB_OK);
    return false;
}

// The tab dialog takes plain function pointers, so direction and protocol are template arguments
// and each page gets its own procedure. Page notifications arrive as WM_COMMAND with a TVTABN code
// in the low word, beside ordinary control ids.
template <bool Send, int Protocol>
INT_PTR CALLBACK PageProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    if (msg != WM_COMMAND || !gRun) return 0;
    const Page& page = PageOf(Send, Protocol);
    AFT_INSTANCE* h = gRun->h;
    WORD command = LOWORD(wParam);
    if (command == TVTABN_INIT) {
        Fill(dialog, h, page, Send);
    } else if (command == TVTABN_SETACTIVE) {
        (Send ? h->SProtocol : h->RProtocol) = Protocol;
    } else if (command != TVTABN_KILLACTIVE) {
        Command(dialog, h, page, Send, command);
    }
    return 0;
}

INT_PTR CALLBACK FrameProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    if (msg != WM_COMMAND || !gRun) return 0;
    AFT_INSTANCE* h = gRun->h;
    bool send = gRun->send;
    switch (LOWORD(wParam)) {
    case IDOK:
        // Checked before anything is stored: returning without EndDialog keeps the dialog open for
        // the user to correct the path.
        if (!CheckPath(dialog, h, send)) return 0;
        for (const Page& page : send ? kSendPages : kReceivePages) Store(dialog, h, page, send);
        EndDialog(dialog, 1);
        return 0;
    case IDCANCEL: EndDialog(dialog, 0); return 0;
    case kHelp: {
        char folder[MAX_PATH] = {};
        TVCfgGetDefaultPath(Module(), TRUE, folder, sizeof folder);
        // Nothing is put between the two parts, so the folder must come back with its trailing
        // separator.
        std::string file = std::string(folder) + "telnet.hlp";
        WinHelpA(dialog, file.c_str(), HELP_CONTEXT, send ? 17 : 18);
        return 0;
    }
    default: return 0;
    }
}

// Expands to one assignment per protocol, out[0], out[1] and so on, so the procedure at index n is
// the one compiled for protocol n.
template <bool Send, size_t... I>
void PageProcs(TVTABPROC* out, std::index_sequence<I...>) {
    ((out[I] = &PageProc<Send, static_cast<int>(I)>), ...);
}

// Returns 1 after OK, 0 after Cancel, and -1 for a null handle or any other result of the tab
// dialog.
int Show(HWND parent, AFT_INSTANCE* h, bool send) {
    if (!h) return -1;
    TVTABPROC procs[AFT_PROTO_COUNT];
    PageProcs<true>(procs, std::make_index_sequence<AFT_PROTO_COUNT>());
    if (!send) PageProcs<false>(procs, std::make_index_sequence<AFT_PROTO_COUNT>());
    TVTabPage pages[AFT_PROTO_COUNT + 1] = {};
    pages[0] = {MAKEINTRESOURCE(send ? 756 : 764), FrameProc, "", reinterpret_cast<LONG_PTR>(h), 1};
    for (int i = 0; i < AFT_PROTO_COUNT; ++i)
        pages[i + 1] = {MAKEINTRESOURCE(PageOf(send, i).templateId), procs[i], kLabels[i],
                        reinterpret_cast<LONG_PTR>(h), 1};
    int protocol = send ? h->SProtocol : h->RProtocol;
    // A protocol outside the pages opens on the Zmodem page.
    if (protocol < 0 || protocol >= AFT_PROTO_COUNT) protocol = AFT_PROTO_ZMODEM;
    // Entry 0 of pages is the frame, so the pages start at 1: protocol 2 opens on entry 3.
    int current = protocol + 1;
    Run run{h, send};
    // The previous pointer is kept and put back afterwards, so a dialog opened from within another
    // does not leave the outer one without its handle. It also stops gRun from pointing at this
    // local once Show returns.
    Run* outer = gRun;
    gRun = &run;
    INT_PTR result = TV_TabDialogBox(Module(), parent, pages, AFT_PROTO_COUNT + 1, 10, &current);
    gRun = outer;
    return result == 1 ? 1 : (result == 0 ? 0 : -1);
}

}  // namespace

// A path a receive may go to: nothing (the current folder), the root, a
// mapped drive's root, or an existing directory. A short name is no longer
// taken on its length alone.
int TV_IsDirectoryPath(const char* path) {
    if (!path || !*path) return 1;
    std::string p = path;
    if (p == "/" || p == "\\") return 1;
    // Matches "c:", "c:\" and "c:/" but not "abc", which goes on to the attribute test. For a
    // one-character path, p[1] is the string's terminating zero, so the test simply fails.
    if (p.size() <= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' &&
        (p.size() == 2 || p[2] == '\\' || p[2] == '/')) {
        // Brings the accepted forms to one spelling: "c:" and "c:/" both become "c:\", the root
        // form GetDriveTypeA expects.
        std::string root = p.substr(0, 2) + "\\";
        // DRIVE_UNKNOWN (0) and DRIVE_NO_ROOT_DIR (1) both count as not mapped; higher values are
        // real drive types.
        return GetDriveTypeA(root.c_str()) > DRIVE_NO_ROOT_DIR ? 1 : 0;
    }
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

}  // namespace aft

int AFT_SendDlg(HWND parent, AFT_INSTANCE* h) { return aft::Show(parent, h, true); }

int AFT_ReceiveDlg(HWND parent, AFT_INSTANCE* h) { return aft::Show(parent, h, false); }
