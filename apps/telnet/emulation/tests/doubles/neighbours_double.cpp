#include "neighbours_double.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

#include "core/charsets.h"
#include "core/emulator.h"
#include "core/neighbours/keyboard.h"
#include "core/neighbours/printer.h"
#include "core/neighbours/session.h"
#include "core/neighbours/settings.h"

namespace {
// Numeric settings in a flat table, so that the per-character reads stay
// O(1); text settings by id.
std::array<int, 256> g_ints{};
std::map<int, std::string> g_texts;
DWORD g_options = 0;
int g_faceKind = FACEKIND_ANSI;
DWORD g_state = 0;
std::string g_language = "ENU";
const BYTE* g_hostToWin = nullptr;
DBCSSTATE g_dbcs{-1, 0, 1, 1};
std::string g_sent;
std::string g_recorded;
int g_captureLines = 0;

bool IsTextSetting(int id) {
    return id == EMUSET_HISTORY_DIR || id == EMUSET_ANSWERBACK || id == EMUSET_COUNTRY_ALIAS;
}

class CNullPrinter : public CTermPrinter {
public:
    int GetJobKind() const override { return PRINTJOB_NONE; }
    int GetModeWord() const override { return 0; }
    BOOL BeginJob(int, int*) override { return FALSE; }
    void EndJob(int, int*, BOOL) override {}
    void EndJobOrDelayClose(int) override {}
    void ForceNewPage() override {}
    void PrintScreenCommand(int) override {}
    void PrintAllPages() override {}
    void PrintLine(int, int, int, int, int, int, const WORD*, int, int) override {}
    BOOL PrintControllerChar(BYTE, BYTE) override { return FALSE; }
    void SetEndString(const char*, int, int) override {}
};

class CEmptySoftFont : public CSoftFont {
public:
    int MatchDesignation(BYTE) override { return 1; }
};
}  // namespace

namespace emutest {

void ResetNeighbours() {
    g_ints.fill(0);
    g_texts.clear();
    g_options = TNOPT_SOUND | TNOPT_LINE_WRAP;
    g_faceKind = FACEKIND_ANSI;
    g_state = TNSTATE_CONNECTED;
    g_language = "ENU";
    g_hostToWin = nullptr;
    g_dbcs = DBCSSTATE{-1, 0, 1, 1};
    g_sent.clear();
    g_recorded.clear();
    g_captureLines = 0;
}

void SetIntSetting(int id, int value) {
    if (id >= 0 && id < static_cast<int>(g_ints.size())) g_ints[static_cast<size_t>(id)] = value;
}
void SetTextSetting(int id, const std::string& text) { g_texts[id] = text; }
std::string TextSetting(int id) {
    auto it = g_texts.find(id);
    return it == g_texts.end() ? std::string() : it->second;
}
void SetOptions(DWORD options) { g_options = options; }
DWORD Options() { return g_options; }
void SetFaceKind(int kind) { g_faceKind = kind; }
void SetSessionState(DWORD state) { g_state = state; }
void SetLanguage(const std::string& abbrev) { g_language = abbrev; }
void SetHostToWinTable(const BYTE* table) { g_hostToWin = table; }
DBCSSTATE& DbcsState() { return g_dbcs; }
std::string& SentText() { return g_sent; }
std::string& RecordedBytes() { return g_recorded; }
int& CaptureLines() { return g_captureLines; }

void CRecordingWindow::DoDisplayOp(DISPLAYOP* op) {
    if (op->code == DOP_NOP) {
        ++nopCount;
        return;
    }
    if (op->code == DOP_TO_HISTORY) historyRows += op->count;
    ops.push_back(*op);
}

int CRecordingWindow::Count(int code) const {
    int n = 0;
    for (const auto& op : ops)
        if (op.code == code) ++n;
    return n;
}

std::string CRecordingWindow::Describe(const DISPLAYOP& op) {
    char buf[128];
    const char* name = DisplayOpName(op.code);
    const char* dir = op.direction == 0 ? "up" : op.direction == 1 ? "down" : "sideways";
    switch (op.code) {
    case DOP_PAINT_RECT:
        std::snprintf(buf, sizeof buf, "%s %d,%d-%d,%d %s%s", name, op.left, op.top, op.right, op.bottom,
                      op.paintShape == DOP_SHAPE_STREAM ? "stream" : "rect", op.valueB ? " now" : "");
        break;
    case DOP_ERASE_RECT:
        std::snprintf(buf, sizeof buf, "%s %d,%d-%d,%d", name, op.left, op.top, op.right, op.bottom);
        break;
    case DOP_SCROLL_REGION:
        std::snprintf(buf, sizeof buf, "%s %d,%d-%d,%d %s %d", name, op.left, op.top, op.right, op.bottom, dir,
                      op.count);
        break;
    case DOP_SCROLL_LINES:
    case DOP_NEWLINE_HISTORY:
        std::snprintf(buf, sizeof buf, "%s %s %d", name, dir, op.count);
        break;
    case DOP_TO_HISTORY:
        std::snprintf(buf, sizeof buf, "%s %d %d%s", name, op.firstRow, op.count, op.historyFlag ? " final" : "");
        break;
    case DOP_FONT_FIT:
        std::snprintf(buf, sizeof buf, "%s %d", name, op.valueA);
        break;
    default:
        std::snprintf(buf, sizeof buf, "%s", name);
        break;
    }
    return buf;
}

std::vector<std::string> CRecordingWindow::Take() {
    std::vector<std::string> out;
    for (const auto& op : ops) out.push_back(Describe(op));
    ops.clear();
    return out;
}

}  // namespace emutest

// The neighbours themselves.

void PORTING_GetSetting(int id, void* dst) {
    if (IsTextSetting(id)) {
        const std::string text = emutest::TextSetting(id);
        const size_t size = id == EMUSET_COUNTRY_ALIAS ? EMUSET_COUNTRY_ALIAS_SIZE : EMUSET_ANSWERBACK_SIZE;
        const size_t n = std::min(text.size(), size - 1);
        std::memcpy(dst, text.data(), n);
        static_cast<char*>(dst)[n] = 0;
        return;
    }
    int value = (id >= 0 && id < static_cast<int>(g_ints.size())) ? g_ints[static_cast<size_t>(id)] : 0;
    std::memcpy(dst, &value, sizeof value);
}

void PORTING_SetSetting(int id, const void* src) {
    if (IsTextSetting(id)) {
        emutest::SetTextSetting(id, static_cast<const char*>(src));
        return;
    }
    int value;
    std::memcpy(&value, src, sizeof value);
    emutest::SetIntSetting(id, value);
}

void PORTING_GetLanguageAbbrev(char* buffer, int size) {
    if (size <= 0) return;
    const size_t n = std::min(g_language.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, g_language.data(), n);
    buffer[n] = 0;
}

BOOL PREFERIO_TestOption(DWORD bits) { return (g_options & bits) == bits ? TRUE : FALSE; }
void PREFERIO_SetOption(DWORD bits) { g_options |= bits; }
void PREFERIO_ClearOption(DWORD bits) { g_options &= ~bits; }
void PREFERIO_ReadOptionBits() {}
DWORD PREFERIO_GetEmulationMask(int type) {
    static constexpr DWORD kMasks[] = {0x800, 0x1000, 0x2000, 0x4000, 0x4, 0x8, 0x10, 0x40,
                                       0x20,  0x2,    0x80,   0x100,  0x200, 0x400, 0x1};
    return (type >= 0 && type < 15) ? kMasks[type] : 0;
}
void PREFERIO_LoadAppString(UINT, char* buffer, int size) {
    if (size > 0) buffer[0] = 0;
}

HWND TN_GetMainWindow() { return nullptr; }
BOOL TN_SessionFlags(HWND, int mode, DWORD bits) {
    if (mode == 2) return (g_state & bits) == bits ? TRUE : FALSE;
    if (mode == 0) g_state &= ~bits;
    if (mode == 64) g_state |= bits;
    return TRUE;
}
void TN_SendText(const char* text, int length) {
    if (!(g_state & TNSTATE_CONNECTED) || (g_state & TNSTATE_SEND_BLOCKED)) return;
    if (length == 0) length = static_cast<int>(std::strlen(text));
    g_sent.append(text, static_cast<size_t>(length));
}
int TN_SendToHost(HWND, const BYTE* bytes, int count) {
    g_sent.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    return count;
}
void TN_SendAnswerback() { TN_SendText(emutest::TextSetting(EMUSET_ANSWERBACK).c_str(), 0); }
void TN_SendBreak(HWND) {}
void TNOTHERS_SessionLog(HWND, int operation, int, const char*, int) {
    if (operation == 1) ++g_captureLines;
}
void TNDEBUG_Trace(const char*, ...) {}
BOOL TN_IsRecorderActive() { return FALSE; }
HANDLE TN_GetRecorderHandle() { return nullptr; }
void REC_Add2Buffer(HANDLE, const BYTE* bytes, int count) {
    g_recorded.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
}

const BYTE* KEYBOARD_GetHostToWinTable() { return g_hostToWin; }
void KEYBOARD_InitNational() {
    if (g_pCurrentEmulator && g_pCurrentEmulator->CharSets()) g_pCurrentEmulator->CharSets()->m_keyboardTablesCurrent = 1;
}
void KEYBOARD_ClearTermKeys() {}
void KEYBOARD_ApplyKeyModes(HWND) {}
void KEYBOARD_SetBackspaceGroup(int) {}
void KEYBOARD_SetKeypadGroup(int) {}
void KEYBOARD_SetCursorKeyGroup(int) {}

int TNFONT_GetFaceKind() { return g_faceKind; }
void TNCOLORS_GetNormalColors(COLORREF* fg, COLORREF* bg) {
    *fg = 0xC0C0C0;
    *bg = 0x000000;
}
void TNCOLORS_GetAttrColors(int, COLORREF* fg, COLORREF* bg) { TNCOLORS_GetNormalColors(fg, bg); }
int TNCOLORS_FindStandardColor(COLORREF color) {
    if (color == 0xC0C0C0) return 7;
    if (color == 0) return 0;
    return -1;
}
CSoftFont* TNFONT_CreateSoftFont(CEmulator*) { return new CEmptySoftFont(); }

CTermPrinter* TNPRINT_CreateTermPrinter(CEmulator*) { return new CNullPrinter(); }
void TVSTATUS_SetPaneText(int, const char*) {}
void TVSTATUS_SetTerminalType(const char*) {}

const DBCSSTATE* DBCS_GetState() { return &g_dbcs; }
int DBCS_GetHostShiftState() { return g_dbcs.hostShift; }
void DBCS_SetHostShiftState(int state) { g_dbcs.hostShift = state; }
int DBCS_GetSendShiftState() { return g_dbcs.sendShift; }
void DBCS_SetSendShiftState(int state) { g_dbcs.sendShift = state; }
BOOL DBCS_ConvertChar(BYTE b) { return (g_dbcs.enabled && b >= 0x81 && b <= 0x9F) ? TRUE : FALSE; }
BOOL DBCS_IsLeadByte(BYTE b) {
    return (g_dbcs.enabled && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))) ? TRUE : FALSE;
}
void DBCS_ConvertString(const char* in, char* out, int) {
    // The double keeps the bytes: enough for the two cells of a character.
    out[0] = in[0];
    out[1] = in[0] ? in[1] : 0;
    out[2] = 0;
}
