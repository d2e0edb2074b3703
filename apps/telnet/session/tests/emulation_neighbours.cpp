// What the emulations call of the rest of the program, for the tests that
// run a real emulator under the session layer. The settings and session
// calls lead to the session layer's own; the terminal window, printer,
// fonts and double-byte state are quiet doubles; typed text reaches the
// host through kbtest's socket. Every definition is weak, so the program's
// own modules take their place as they arrive.
#include "emulation_neighbours.h"

#include "core/neighbours/idleprinter.h"

#include "tnconn.h"
#include "tnsession.h"
#include "tnsettings.h"

#include "core/neighbours/dbcs.h"
#include "core/neighbours/graphics.h"
#include "core/neighbours/display.h"
#include "core/neighbours/printer.h"
#include "core/neighbours/session.h"

#include "loopbackhost.h"

#include <platform/strings.h>

#include <cstring>

// A weak definition gives way to an ordinary one of the same symbol at link time, without a
// duplicate-symbol error.
#define TV_WEAK __attribute__((weak))

namespace kbtest {

namespace {
// Shared by SocketWrite and TN_SendToHost, with -1 for no host. The descriptor is borrowed:
// nothing here closes it.
int gHostSocket = -1;
DBCSSTATE gDbcs{-1, 0, 1, 1};
std::string gTerminalType;

class QuietWindow : public CDisplayWindow {
public:
    void DoDisplayOp(DISPLAYOP*) override {}
    void AttachEmulator() override {}
    void SetCharSize(int, int) override {}
    void ResetScrollPositions() override {}
};
QuietWindow gWindow;


class NoSoftFont : public CSoftFont {
public:
    int MatchDesignation(BYTE) override { return 1; }
};
}  // namespace

// The session's connection while a host socket is set: its Write callback
// writes to the socket, so typed text goes the program's own send path.
int SocketWrite(HWND, TNCONNECTION*, const BYTE* data, int* count) {
    // `count` goes in as the bytes offered and comes out as the bytes taken, so it must be zeroed
    // when there is nowhere to write.
    if (gHostSocket < 0) {
        *count = 0;
        return 0;
    }
    // With null data or a count of zero or less nothing is sent, `count` stays as it was and the
    // call still reports success.
    if (data && *count > 0) *count = SendOnSocket(gHostSocket, data, *count);
    return 1;
}
// Has nothing to release, because the connection it is given is the static gSocketConnection.
int SocketFree(HWND, TNCONNECTION*, int) { return 1; }
TNCONNECTION gSocketConnection{};

// The descriptor is stored before the session is looked up, so TN_SendToHost can use it even when
// there is no session to attach a connection to.
void SetHostSocket(int fd) {
    gHostSocket = fd;
    TNSESSION* s = TN_GetSession();
    if (!s) return;
    if (fd >= 0) {
        // Starts from a cleared record, so no state from an earlier socket stays in it. The
        // session's previous connection pointer is overwritten below without being freed.
        gSocketConnection = TNCONNECTION{};
        gSocketConnection.size = sizeof gSocketConnection;
        gSocketConnection.type = TNCT_TELNET;
        gSocketConnection.Write = SocketWrite;
        gSocketConnection.Free = SocketFree;
        s->connection = &gSocketConnection;
    } else if (s->connection == &gSocketConnection) {
        // Reached only when the session still points at our record; a connection that someone else
        // has put there is left alone.
        s->connection = nullptr;
    }
}
DBCSSTATE& Dbcs() { return gDbcs; }
std::string& TerminalType() { return gTerminalType; }

}  // namespace kbtest

// The emulations' forms of the settings calls.
struct TNSETTINGSBLOCK;
// These take an int id where the session layer's take a UINT, so they are overloads of their own
// with their own symbols. They are declared ahead of the definitions so that both forms are
// visible there.
void PORTING_GetSetting(int id, void* dst);
void PORTING_SetSetting(int id, const void* src);
void PORTING_GetLanguageAbbrev(char* buffer, int size);
void PREFERIO_ReadOptionBits();
DWORD PREFERIO_GetOptionWord(const TNSETTINGSBLOCK* block);

// The cast picks the UINT overload. Without it the call would match this very function and recurse
// without end.
TV_WEAK void PORTING_GetSetting(int id, void* dst) { PORTING_GetSetting(static_cast<UINT>(id), dst); }
TV_WEAK void PORTING_SetSetting(int id, const void* src) { PORTING_SetSetting(static_cast<UINT>(id), src); }
TV_WEAK void PORTING_GetLanguageAbbrev(char* buffer, int size) {
    // lstrcpynA counts the terminator in `size`: 4 gives the whole of "ENU", 3 gives "EN". A size
    // of zero or less leaves the buffer untouched.
    if (size > 0) lstrcpynA(buffer, "ENU", size);
}
TV_WEAK void PREFERIO_ReadOptionBits() {}
// The block passed in is not looked at; the word is read from the current settings.
TV_WEAK DWORD PREFERIO_GetOptionWord(const TNSETTINGSBLOCK*) { return PORTING_GetInt(5); }

TV_WEAK HWND TN_GetMainWindow() {
    const TNSESSION* s = TN_GetSession();
    return s ? s->mainWindow : nullptr;
}
TV_WEAK BOOL TN_SessionFlags(HWND wnd, int mode, DWORD bits) {
    // As with the settings calls, the cast to UINT is what leads to the session layer's overload
    // and not back here.
    return static_cast<BOOL>(TN_SessionFlags(wnd, static_cast<UINT>(mode), bits));
}
// Writes straight to the socket without going through the connection's Write callback, and ignores
// the window. No socket or nothing to send gives 0, otherwise the result is SendOnSocket's.
TV_WEAK int TN_SendToHost(HWND, const BYTE* bytes, int count) {
    if (kbtest::gHostSocket < 0 || count <= 0) return 0;
    return kbtest::SendOnSocket(kbtest::gHostSocket, bytes, count);
}
TV_WEAK void TN_SendText(const char* text, int length) {
    // Being connected is the session's flag, apart from the socket: text goes out only when the
    // flag is set and SetHostSocket has been given a descriptor.
    if (!text || !TN_SessionFlags(nullptr, TNSF_TEST, TNS_CONNECTED)) return;
    // A length of 0 means up to the terminator: "ls" with 0 sends two bytes. Text with zero bytes
    // inside must come with its length.
    TN_SendToHost(nullptr, reinterpret_cast<const BYTE*>(text), length ? length : static_cast<int>(std::strlen(text)));
}
TV_WEAK void TN_SendAnswerback() {}
TV_WEAK void TN_SendBreak(HWND) {}
TV_WEAK void TNOTHERS_SessionLog(HWND, int, int, const char*, int) {}
TV_WEAK void TNDEBUG_Trace(const char*, ...) {}
TV_WEAK void TNDEBUG_TraceKeyboard(const char*, int) {}
TV_WEAK BOOL TN_IsRecorderActive() { return FALSE; }
TV_WEAK HANDLE TN_GetRecorderHandle() { return nullptr; }
TV_WEAK void REC_Add2Buffer(HANDLE, const BYTE*, int) {}

TV_WEAK CDisplayWindow* TN_GetTerminalWindow() { return &kbtest::gWindow; }
TV_WEAK void TNFONT_SelectTerminalFont(HWND, TNFONTRECORD* font) {
    font->cellWidth = 8;
    font->cellHeight = 16;
}
TV_WEAK int TNFONT_GetFaceKind() { return FACEKIND_ANSI; }
TV_WEAK void TNCOLORS_GetNormalColors(COLORREF* fg, COLORREF* bg) {
    *fg = RGB(192, 192, 192);
    *bg = RGB(0, 0, 0);
}
TV_WEAK void TNCOLORS_GetAttrColors(int, COLORREF* fg, COLORREF* bg) { TNCOLORS_GetNormalColors(fg, bg); }
TV_WEAK int TNCOLORS_FindStandardColor(COLORREF) { return 0; }
// Either pointer may be null here, unlike in TNCOLORS_GetNormalColors, which writes through both.
TV_WEAK void TNCOLORS_GetAltAttrColors(int, COLORREF* fg, COLORREF* bg) {
    if (fg) *fg = RGB(192, 192, 192);
    if (bg) *bg = RGB(0, 0, 0);
}
TV_WEAK void TNCOLORS_ResolveDefaultEntry(TNCOLORPAIR*) {}
TV_WEAK CSoftFont* TNFONT_CreateSoftFont(CEmulator*) { return new kbtest::NoSoftFont(); }
TV_WEAK CTermPrinter* TNPRINT_CreateTermPrinter(CEmulator*) { return new CIdlePrinter(); }
TV_WEAK CTermPrinter* TNPRINT_CreateVtTermPrinter(CEmulator*) { return new CIdlePrinter(); }
TV_WEAK CAsciiTermPrinter* TNPRINT_CreateAsciiTermPrinter(CEmulator*) { return new CIdlePrinter(); }
TV_WEAK void TVSTATUS_SetPaneText(int, const char*) {}
// Not weak, so this definition is the one linked and TerminalType() holds the last text given. A
// null is stored as empty, since a std::string cannot be assigned from a null pointer.
void TVSTATUS_SetTerminalType(const char* text) { kbtest::gTerminalType = text ? text : ""; }

TV_WEAK const DBCSSTATE* DBCS_GetState() { return &kbtest::gDbcs; }
TV_WEAK void DBCS_Release(DBCSSTATE*) {}
TV_WEAK int DBCS_GetHostShiftState() { return kbtest::gDbcs.hostShift; }
TV_WEAK void DBCS_SetHostShiftState(int state) { kbtest::gDbcs.hostShift = state; }
TV_WEAK int DBCS_GetSendShiftState() { return kbtest::gDbcs.sendShift; }
TV_WEAK void DBCS_SetSendShiftState(int state) { kbtest::gDbcs.sendShift = state; }
TV_WEAK BOOL DBCS_IsHostLeadByte(BYTE) { return FALSE; }
// Works on a whole WORD and gives it back unchanged, so no character is converted on its way
// through.
TV_WEAK WORD DBCS_ConvertChar(WORD code) { return code; }
TV_WEAK BOOL DBCS_IsLeadByte(BYTE) { return FALSE; }
// No input method is bound.
TV_WEAK bool DBCS_ImeEnable(HWND, int) { return false; }
TV_WEAK bool DBCS_ImeIsOpen(HWND) { return false; }
TV_WEAK bool DBCS_ImeSetCompositionWindow(HWND, POINT) { return false; }
TV_WEAK int DBCS_ConvertString(const char* in, char* out, int capacity, int) {
    // All or nothing: "abc" fits a capacity of 4, while 3 gives -1 and leaves `out` untouched. The
    // sign is tested first because a negative capacity cast to size_t would look huge.
    if (capacity <= 0 || std::strlen(in) >= static_cast<size_t>(capacity)) return -1;
    std::strcpy(out, in);
    return 0;
}

// The VT340's graphics side: no sixel image state, no palette, the VT
// printer, a quiet beep.
TV_WEAK int SIXEL_BeginImage(TVREGCONTEXT*) { return 0; }
TV_WEAK int SIXEL_ParseParameters(TVREGCONTEXT*, const char*) { return 1; }
TV_WEAK int SIXEL_DrawData(TVREGCONTEXT*) { return 1; }
TV_WEAK int SIXEL_IsAbortRequested(TVREGCONTEXT*) { return 0; }
// Only drops the pointer; SIXEL_BeginImage above allocates nothing that would have to be released.
TV_WEAK void SIXEL_FreeImage(TVREGCONTEXT* context) { context->sixelImage = nullptr; }
TV_WEAK HPALETTE TNCOLORS_CreateGraphicsPalette() { return nullptr; }
TV_WEAK bool TNCOLORS_AnimateGraphicsPalette(HPALETTE) { return false; }
TV_WEAK void TNCOLORS_DeleteGraphicsPalette(HPALETTE) {}
// Goes through the VT printer's factory, so a strong definition of that one also changes what the
// graphics side gets.
TV_WEAK CTermPrinter* TNPRINT_CreateVtGraphicsPrinter(CEmulator* owner) { return TNPRINT_CreateVtTermPrinter(owner); }
TV_WEAK void TN_SimpleBeep() {}
