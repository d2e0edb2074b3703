/*
 * Answers the calls the emulators make to settings, session, keyboard, printer, fonts, colours and
 * double-byte support from variables at file scope. Tests set those variables through the emutest
 * functions, run an emulator, then read back what was sent, defined or logged. CRecordingWindow
 * does the same for display operations, but keeps its record in the object. Because the rest is
 * shared by the whole process, ResetNeighbours has to run before each case, ahead of any settings
 * the case makes.
 */
#include "neighbours_double.h"

#include "graphics_double.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

#include "core/charsets.h"
#include "core/neighbours/idleprinter.h"
#include "core/emulator.h"
#include "core/neighbours/keyboard.h"
#include "core/neighbours/printer.h"
#include "core/neighbours/session.h"
#include "core/neighbours/settings.h"
#include "vt/termparser.h"

// The terminal view's operations: the program's own view replaces them
// where a test links it.
#define EMUTEST_VIEW_DOUBLE __attribute__((weak))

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
std::vector<std::string> g_sentCalls;
std::string g_recorded;
int g_captureLines = 0;

std::map<int, std::string> g_keys;
int g_keyClears = 0;
std::map<int, std::string> g_functionKeys;
// -1 until a call stores a value, so a test can tell "never set" from "set to 0". The other key
// groups work the same way.
int g_keyGroup2 = -1;
// The ANSI colour table: the 16 PC colours, then the normal-text entry.
constexpr COLORREF kPcColors[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
// Foreground, then background. Tests can change it, and TNCOLORS_ResolveDefaultEntry may rewrite
// the background.
COLORREF g_ansiNormal[2] = {0xC0C0C0, 0x000000};
int g_resolveCalls = 0;
std::map<std::string, std::string> g_editKeys;
int g_keyGroup128 = -1;
int g_beeps = 0;
bool g_printerOpen = false;
std::vector<std::string> g_printerLog;
CDisplayWindow* g_terminalWindow = nullptr;

// Decides whether a setting's buffer is read and written as text or as an int. A new text id
// belongs here and in TextSettingSize, which otherwise gives it the answerback's size.
bool IsTextSetting(int id) {
    return id == EMUSET_HISTORY_DIR || id == EMUSET_ANSWERBACK || id == EMUSET_COUNTRY_ALIAS || id == EMUSET_FONT;
}

size_t TextSettingSize(int id) {
    switch (id) {
    case EMUSET_COUNTRY_ALIAS:
        return EMUSET_COUNTRY_ALIAS_SIZE;
    case EMUSET_FONT:
        return EMUSET_FONT_SIZE;
    case EMUSET_HISTORY_DIR:
        return EMUSET_HISTORY_DIR_SIZE;
    default:
        return EMUSET_ANSWERBACK_SIZE;
    }
}

// The VT printer: logs its calls; a printer-controller job takes every byte
// until its end string, which it does not print.
class CLogPrinter : public CAsciiTermPrinter {
public:
    int GetJobKind() const override { return m_job; }
    int GetModeWord() const override { return 0; }
    // Remembers the kind without looking at a job already open; a controller job makes
    // PrintControllerChar start taking bytes.
    BOOL BeginJob(int, int* kind) override {
        g_printerLog.push_back("begin " + std::to_string(*kind));
        m_job = *kind;
        return TRUE;
    }
    void EndJob(int, int* kind, BOOL force) override {
        // Without force only a job of the same kind ends, so a stray end for another kind changes
        // nothing and leaves no log line.
        if (!force && *kind != m_job) return;
        g_printerLog.push_back("end " + std::to_string(m_job));
        m_job = PRINTJOB_NONE;
    }
    // Unlike EndJob it ends any job and logs nothing.
    void EndJobOrDelayClose(int) override { m_job = PRINTJOB_NONE; }
    void ForceNewPage() override {}
    void PrintScreenCommand(int) override { g_printerLog.push_back("screen"); }
    void PrintAllPages() override {}
    void PrintLine(int, int, int, int, int, int, const WORD*, int, int) override { g_printerLog.push_back("line"); }
    // FALSE means the byte was not taken, because no controller job is open. Otherwise bytes are
    // held until their tail equals the end string. With the end string ESC [ 4 i, the bytes "AB"
    // and then that string log "print AB" followed by the "end" line. The end string must be set
    // beforehand: an empty one matches at the first byte.
    BOOL PrintControllerChar(BYTE received, BYTE translated) override {
        if (m_job != PRINTJOB_CONTROLLER) return FALSE;
        // A translated value of 0 means there is none, and the byte as received is kept.
        m_held.push_back(static_cast<char>(translated ? translated : received));
        // Comparing the tail after each byte finds the end string however the bytes were split
        // among calls.
        if (m_held.size() >= m_end.size() && m_held.compare(m_held.size() - m_end.size(), m_end.size(), m_end) == 0) {
            m_held.resize(m_held.size() - m_end.size());
            if (!m_held.empty()) g_printerLog.push_back("print " + m_held);
            m_held.clear();
            // A copy, because EndJob reads the kind through a pointer and resets m_job itself.
            int kind = m_job;
            EndJob(0, &kind, TRUE);
        }
        return TRUE;
    }
    void SetEndString(const char* text, int length, int kind) override {
        m_end.assign(text, static_cast<size_t>(length));
        std::string shown;
        // Escape is shown as \e so that the log line stays readable.
        for (char c : m_end) shown += c == 0x1B ? std::string("\\e") : std::string(1, c);
        g_printerLog.push_back("endstring " + shown + " " + std::to_string(kind));
    }
    // Follows SetPrinterOpen alone; beginning or ending a job does not change it.
    BOOL IsOpen() const override { return g_printerOpen ? TRUE : FALSE; }
    void PrintPages(int page, int range, BOOL lineAdvance, BOOL unprotectedOnly) override {
        g_printerLog.push_back("pages " + std::to_string(page) + " " + std::to_string(range) + " " +
                               std::to_string(lineAdvance) + " " + std::to_string(unprotectedOnly));
    }

private:
    int m_job = PRINTJOB_NONE;
    std::string m_end;
    std::string m_held;
};


std::vector<std::string> g_softFontLoads;
int g_softFontLoadResult = 1;

// A soft font that knows only its designation name (Dscs: intermediates
// 0x20-0x2F and a final), matched a byte at a time as designations arrive.
class CEmptySoftFont : public CSoftFont {
public:
    // Answers 1 for no match, 3 for a match so far and 2 for the complete name. With the name "
    // @", byte 0x20 gives 3 and then 0x40 gives 2. A font without a name always answers 1. A wrong
    // byte starts the match over and is not itself tried as a first byte.
    int MatchDesignation(BYTE b) override {
        if (m_name.empty() || b != static_cast<BYTE>(m_name[m_matched])) {
            m_matched = 0;
            return 1;
        }
        if (++m_matched < m_name.size()) return 3;
        m_matched = 0;
        return 2;
    }
    // Defined below the parser class, which must be complete before one can be created.
    CSoftFontParser* CreateParser(int) override;

    std::string m_name;
    size_t m_matched = 0;
};

// Records each string it is asked to load and names the font after the
// string's Dscs (the bytes after '{').
class CRecordingSoftFontParser : public CSoftFontParser {
public:
    int Load(CTermParser* parser, CSoftFont* font) override {
        const CParamBuffer* buffer = parser;
        const std::string text(reinterpret_cast<const char*>(buffer->Data()), buffer->Length());
        g_softFontLoads.push_back(text);
        // Only the double's own font gets a name; for any other kind the text is just recorded.
        if (auto* empty = dynamic_cast<CEmptySoftFont*>(font)) {
            empty->m_name.clear();
            const size_t brace = text.find('{');
            for (size_t i = brace == std::string::npos ? text.size() : brace + 1; i < text.size(); ++i) {
                const char c = text[i];
                // Stops at control characters and also at bytes from 0x80 up, whether char is
                // signed (they are negative) or unsigned (they exceed 0x7E).
                if (c < 0x20 || c > 0x7E) break;
                empty->m_name += c;
                if (c >= 0x30) break;  // the final
            }
        }
        // The font has its name by now even if the test asked for a failing result.
        return g_softFontLoadResult;
    }
};

CSoftFontParser* CEmptySoftFont::CreateParser(int) { return new CRecordingSoftFontParser(); }
}  // namespace

namespace emutest {

int g_backspaceGroup = -1;
int& BackspaceGroup() { return g_backspaceGroup; }
std::vector<std::string>& SoftFontLoads() { return g_softFontLoads; }
void SetSoftFontLoadResult(int result) { g_softFontLoadResult = result; }

// Puts back a connected session with sound and line wrap on, every numeric setting 0 and no texts.
// The strings and containers are cleared in place, so references that tests took from the
// accessors stay valid, but what they show is gone. Recording windows are not touched.
void ResetNeighbours() {
    ResetGraphics();
    g_softFontLoads.clear();
    g_backspaceGroup = -1;
    g_softFontLoadResult = 1;
    g_ints.fill(0);
    g_texts.clear();
    g_options = TNOPT_SOUND | TNOPT_LINE_WRAP;
    g_faceKind = FACEKIND_ANSI;
    g_state = TNSTATE_CONNECTED;
    g_language = "ENU";
    g_hostToWin = nullptr;
    g_dbcs = DBCSSTATE{-1, 0, 1, 1};
    g_sent.clear();
    g_sentCalls.clear();
    g_recorded.clear();
    g_captureLines = 0;
    g_keys.clear();
    g_keyClears = 0;
    g_functionKeys.clear();
    g_keyGroup2 = -1;
    g_ansiNormal[0] = 0xC0C0C0;
    g_ansiNormal[1] = 0x000000;
    g_resolveCalls = 0;
    g_editKeys.clear();
    g_keyGroup128 = -1;
    g_beeps = 0;
    g_printerOpen = false;
    g_printerLog.clear();
    g_terminalWindow = nullptr;
}

void SetAnsiNormalColors(COLORREF foreground, COLORREF background) {
    g_ansiNormal[0] = foreground;
    g_ansiNormal[1] = background;
}
int& ResolveDefaultCalls() { return g_resolveCalls; }

void SetIntSetting(int id, int value) {
    // Ids outside the table are dropped without notice, and PORTING_GetSetting reads them as 0.
    if (id >= 0 && id < static_cast<int>(g_ints.size())) g_ints[static_cast<size_t>(id)] = value;
}
void SetTextSetting(int id, const std::string& text) { g_texts[id] = text; }
std::string TextSetting(int id) {
    // Uses find because the map's [] would add an empty entry for each id merely asked for.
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
std::vector<std::string>& SentCalls() { return g_sentCalls; }
std::string& RecordedBytes() { return g_recorded; }
int& CaptureLines() { return g_captureLines; }
std::map<int, std::string>& DefinedKeys() { return g_keys; }
int& KeyClears() { return g_keyClears; }
std::map<int, std::string>& FunctionKeys() { return g_functionKeys; }
int& KeyGroup2() { return g_keyGroup2; }
std::map<std::string, std::string>& EditKeys() { return g_editKeys; }
int& KeyGroup128() { return g_keyGroup128; }
int& TypingBeeps() { return g_beeps; }
void SetPrinterOpen(bool open) { g_printerOpen = open; }
std::vector<std::string>& PrinterLog() { return g_printerLog; }
void SetTerminalWindow(CDisplayWindow* wnd) { g_terminalWindow = wnd; }

CRecordingWindow::CRecordingWindow() : sixelBuffer(TVREG_SIXEL_BUFFER) {
    // The graphics context points into sixelBuffer, so the buffer must not be reallocated while
    // the window is in use.
    graphics.sixelData = sixelBuffer.data();
    graphics.sixelCapacity = TVREG_SIXEL_BUFFER;
}

void CRecordingWindow::DoDisplayOp(DISPLAYOP* op) {
    // Counted but not kept, so they reach neither the operation list nor the checks made on it.
    if (op->code == DOP_NOP) {
        ++nopCount;
        return;
    }
    // As the graphics pane does: ReGIS makes the graphics active, so the
    // parser hands control bytes (line feeds) to the ReGIS collector.
    if (op->code == DOP_REGIS_ENTER) graphics.flags |= TVREGF_GRAPHICS_ACTIVE;
    if (op->code == DOP_REGIS_LEAVE) graphics.flags &= ~TVREGF_GRAPHICS_ACTIVE;
    // The text is copied now, because the list below keeps only the pointer, which may not outlast
    // the call.
    if (op->code == DOP_REGIS_DATA && op->data) {
        regisData += op->data;
        ++regisHandOvers;
    }
    // Added up even when keepOps is off, so long runs can count history without storing each
    // operation.
    if (op->code == DOP_TO_HISTORY) historyRows += op->count;
    if (keepOps) ops.push_back(*op);
}

// Sees only the operations still in the list: those kept since the last Take.
int CRecordingWindow::Count(int code) const {
    int n = 0;
    for (const auto& op : ops)
        if (op.code == code) ++n;
    return n;
}

// Prints only the fields that matter for each code, and just the name for the rest. A painted
// rectangle reads as its name, then "0,0-23,79 rect", with " now" added when valueB is set. The
// buffer's size limits every form.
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

// Empties the list, so each call yields only what came since the one before. The history, ReGIS
// and no-operation counts run on.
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
        const size_t size = TextSettingSize(id);
        // Cuts the text to leave room for the terminator. The caller's buffer must hold the size
        // TextSettingSize gives if the text can be that long.
        const size_t n = std::min(text.size(), size - 1);
        std::memcpy(dst, text.data(), n);
        static_cast<char*>(dst)[n] = 0;
        return;
    }
    int value = (id >= 0 && id < static_cast<int>(g_ints.size())) ? g_ints[static_cast<size_t>(id)] : 0;
    // Copied bytewise, as dst is untyped; it must have room for an int.
    std::memcpy(dst, &value, sizeof value);
}

void PORTING_SetSetting(int id, const void* src) {
    if (IsTextSetting(id)) {
        // The source must end in a zero byte. The text is stored whole and only cut when it is
        // read.
        emutest::SetTextSetting(id, static_cast<const char*>(src));
        return;
    }
    int value;
    std::memcpy(&value, src, sizeof value);
    emutest::SetIntSetting(id, value);
}

void PORTING_GetLanguageAbbrev(char* buffer, int size) {
    // With no room even for the terminator the buffer stays untouched. Otherwise the text is cut
    // to fit: "ENU" in 3 bytes becomes "EN".
    if (size <= 0) return;
    const size_t n = std::min(g_language.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, g_language.data(), n);
    buffer[n] = 0;
}

// All of the bits must be set: with options 5, asking for 4 gives TRUE and asking for 6 gives
// FALSE.
BOOL PREFERIO_TestOption(DWORD bits) { return (g_options & bits) == bits ? TRUE : FALSE; }
void PREFERIO_SetOption(DWORD bits) { g_options |= bits; }
void PREFERIO_ClearOption(DWORD bits) { g_options &= ~bits; }
void PREFERIO_ReadOptionBits() {}
// The type is the index into the table, so the order of the entries matters: type 0 gives 0x800
// and type 14 gives 1. Types outside the table give 0, which sets no bit.
DWORD PREFERIO_GetEmulationMask(int type) {
    static constexpr DWORD kMasks[] = {0x800, 0x1000, 0x2000, 0x4000, 0x4, 0x8, 0x10, 0x40,
                                       0x20,  0x2,    0x80,   0x100,  0x200, 0x400, 0x1};
    return (type >= 0 && type < 15) ? kMasks[type] : 0;
}
DWORD PREFERIO_GetOptionWord(const TNSETTINGSBLOCK* block) {
    // No block means the current options; otherwise the word is the block's first four bytes.
    if (!block) return g_options;
    DWORD value;
    std::memcpy(&value, block, sizeof value);
    return value;
}
// An id that matches nothing yields an empty text. The status texts and the emulation names are
// picked by their distance from the first id, so 3067 is entry 4, "VT100". Their order must
// therefore follow the ids.
void PREFERIO_LoadAppString(UINT id, char* buffer, int size) {
    static constexpr const char* kNames[] = {"ANSI",   "ANSI-BBS", "ANSI-SCO", "AT386",  "VT100",
                                             "VT220",  "VT320",    "VT340",    "VT420",  "VT52",
                                             "TVI950", "TVI955",   "WYSE50",   "WYSE60", "TTY"};
    if (size <= 0) return;
    const char* text = "";
    if (id == 7907) text = "\033[?62;1;2;6;7;8;9c";
    if (id == 7908) text = "\033[>1;0;0c";
    if (id == 7909) text = "\033/Z";
    if (id == 7910) text = "\033[?1;0c";
    static constexpr const char* kStatusTexts[] = {"WRPT", "PROT", "*", "C", "BLK", "HDX", "FDX"};
    if (id >= 7888 && id <= 7894) text = kStatusTexts[id - 7888];
    if (id == 7913) text = "\033[?63;1;2;6;7;8;9;11;14;17c";
    if (id == 7914) text = "\033[>24;0;0c";
    if (id >= 3063 && id < 3063 + 15) text = kNames[id - 3063];
    const size_t n = std::min(std::strlen(text), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

HWND TN_GetMainWindow() { return nullptr; }
void TN_SendWindowSize(HWND) {}
// Mode 2 tests that all the bits are set, 0 clears them and 64 sets them. Any other mode changes
// nothing and still answers TRUE.
BOOL TN_SessionFlags(HWND, int mode, DWORD bits) {
    if (mode == 2) return (g_state & bits) == bits ? TRUE : FALSE;
    if (mode == 0) g_state &= ~bits;
    if (mode == 64) g_state |= bits;
    return TRUE;
}
void TN_SendText(const char* text, int length) {
    // Text is dropped silently while the session is not connected or sending is blocked, so a test
    // that sees nothing sent should check the state first.
    if (!(g_state & TNSTATE_CONNECTED) || (g_state & TNSTATE_SEND_BLOCKED)) return;
    // A length of 0 asks for the text up to its zero byte; text holding zero bytes needs its real
    // length.
    if (length == 0) length = static_cast<int>(std::strlen(text));
    g_sent.append(text, static_cast<size_t>(length));
}
// Has no connection check, unlike TN_SendText. The bytes join the common text and also form one
// entry per call, which shows how the output was divided.
int TN_SendToHost(HWND, const BYTE* bytes, int count) {
    g_sent.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    g_sentCalls.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    return count;
}
void TN_SendAnswerback() { TN_SendText(emutest::TextSetting(EMUSET_ANSWERBACK).c_str(), 0); }
// A visible mark in the sent text, so the break's place among the other bytes can be checked.
void TN_SendBreak(HWND) { g_sent += "<break>"; }
void TNOTHERS_SessionLog(HWND, int operation, int, const char*, int) {
    // Only operation 1 counts; the others leave no trace.
    if (operation == 1) ++g_captureLines;
}
void TNDEBUG_Trace(const char*, ...) {}
void TNDEBUG_TraceKeyboard(const char*, int) {}
BOOL TN_IsRecorderActive() { return FALSE; }
HANDLE TN_GetRecorderHandle() { return nullptr; }
void REC_Add2Buffer(HANDLE, const BYTE* bytes, int count) {
    g_recorded.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
}

const BYTE* KEYBOARD_GetHostToWinTable() { return g_hostToWin; }
void KEYBOARD_InitNational() {
    // Only marks the tables as current, and does nothing before an emulator with character sets
    // exists.
    if (g_pCurrentEmulator && g_pCurrentEmulator->CharSets()) g_pCurrentEmulator->CharSets()->m_keyboardTablesCurrent = 1;
}
// Forgets user-defined and editing keys but keeps the function keys. The count shows a clear even
// when there was nothing to remove.
void KEYBOARD_ClearTermKeys() {
    g_keys.clear();
    g_editKeys.clear();
    ++g_keyClears;
}
void KEYBOARD_DefineUdk(int key, const char* text) { g_keys[key] = text; }
void KEYBOARD_DefineFunctionKeyText(int key, const char* text) { g_functionKeys[key] = text; }
void KEYBOARD_SetGroup2(int on) { g_keyGroup2 = on; }
int KEYBOARD_SetGroup2Ex(int on) {
    g_keyGroup2 = on;
    return 1;
}
void KEYBOARD_DefineFunctionKey(int key, const char* text) { g_functionKeys[key] = text; }
void KEYBOARD_DefineShiftedFunctionKey(int, int hostCode, const char* text, int shifted) {
    // Turns the host's code into the key number of the same map the plain definitions use: code 64
    // unshifted gives 1, code 96 shifted gives 17.
    g_functionKeys[shifted ? hostCode - 79 : hostCode - 63] = text;
}
void KEYBOARD_DefineEditKey(int, const char* keyName, const char* text) { g_editKeys[keyName] = text; }
void KEYBOARD_SetGroup128(int on) { g_keyGroup128 = on; }
void KEYBOARD_SendKeyText(const char* text, int length, int a, int b) {
    // While typing is refused the text is lost and only the beep counts. Otherwise it goes through
    // the current emulator's own SendText, not straight into the sent text.
    if (g_state & TNSTATE_TYPING_REFUSED) {
        ++g_beeps;
        return;
    }
    if (g_pCurrentEmulator) g_pCurrentEmulator->SendText(text, length, a, b);
}
void KEYBOARD_ApplyKeyModes(HWND) {}
void KEYBOARD_SetBackspaceGroup(int group) { emutest::BackspaceGroup() = group; }
void KEYBOARD_SetKeypadGroup(int) {}
void KEYBOARD_SetCursorKeyGroup(int) {}

EMUTEST_VIEW_DOUBLE int TNFONT_GetFaceKind() { return g_faceKind; }
// Both pointers must be valid here, while TNCOLORS_GetAltAttrColors accepts null for a colour not
// wanted.
EMUTEST_VIEW_DOUBLE void TNCOLORS_GetNormalColors(COLORREF* fg, COLORREF* bg) {
    // The ANSI emulations (colour class 2) take the ANSI table's entry.
    const bool ansi = g_pCurrentEmulator && g_pCurrentEmulator->GetColorClass() == 2;
    *fg = ansi ? g_ansiNormal[0] : 0xC0C0C0;
    *bg = ansi ? g_ansiNormal[1] : 0x000000;
}
// Foreground and background come from the same table, so index 4 gives 0x000080 for either. An
// index outside 0 to 15 falls back to the normal pair.
EMUTEST_VIEW_DOUBLE void TNCOLORS_GetAltAttrColors(int index, COLORREF* fg, COLORREF* bg) {
    const bool standard = index >= 0 && index < 16;
    if (fg) *fg = standard ? kPcColors[index] : g_ansiNormal[0];
    if (bg) *bg = standard ? kPcColors[index] : g_ansiNormal[1];
}
EMUTEST_VIEW_DOUBLE void TNCOLORS_ResolveDefaultEntry(TNCOLORPAIR*) {
    ++g_resolveCalls;
    // Replaces the system window colour as background with black; any other background stays. The
    // call is counted in both cases.
    if (g_ansiNormal[1] == emutest::kSystemWindowColor) g_ansiNormal[1] = 0;
}
EMUTEST_VIEW_DOUBLE void TNCOLORS_GetAttrColors(int, COLORREF* fg, COLORREF* bg) { TNCOLORS_GetNormalColors(fg, bg); }
// Needs an exact match; a shade in between gives -1.
EMUTEST_VIEW_DOUBLE int TNCOLORS_FindStandardColor(COLORREF color) {
    for (int i = 0; i < 16; ++i)
        if (kPcColors[i] == color) return i;
    return -1;
}
EMUTEST_VIEW_DOUBLE CSoftFont* TNFONT_CreateSoftFont(CEmulator*) { return new CEmptySoftFont(); }

CTermPrinter* TNPRINT_CreateTermPrinter(CEmulator*) { return new CIdlePrinter(); }
// Each call makes a new printer with its own job and end string, but all of them write to the one
// PrinterLog.
CTermPrinter* TNPRINT_CreateVtTermPrinter(CEmulator*) { return new CLogPrinter(); }
CAsciiTermPrinter* TNPRINT_CreateAsciiTermPrinter(CEmulator*) { return new CLogPrinter(); }
EMUTEST_VIEW_DOUBLE CDisplayWindow* TN_GetTerminalWindow() { return g_terminalWindow; }
EMUTEST_VIEW_DOUBLE void TNFONT_SelectTerminalFont(HWND, TNFONTRECORD* font) {
    // A fixed cell of 8 by 16 keeps sizes the same on every machine.
    font->cellWidth = 8;
    font->cellHeight = 16;
}
void TVSTATUS_SetPaneText(int, const char*) {}
// A null text is recorded as empty, since a std::string cannot be assigned from null.
void TVSTATUS_SetTerminalType(const char* text) { emutest::TerminalType() = text ? text : ""; }

EMUTEST_VIEW_DOUBLE const DBCSSTATE* DBCS_GetState() { return &g_dbcs; }
EMUTEST_VIEW_DOUBLE int DBCS_GetHostShiftState() { return g_dbcs.hostShift; }
EMUTEST_VIEW_DOUBLE void DBCS_SetHostShiftState(int state) { g_dbcs.hostShift = state; }
EMUTEST_VIEW_DOUBLE int DBCS_GetSendShiftState() { return g_dbcs.sendShift; }
EMUTEST_VIEW_DOUBLE void DBCS_SetSendShiftState(int state) { g_dbcs.sendShift = state; }
// Narrower than DBCS_IsLeadByte: 0xE0 to 0xFC count there but not here. With double-byte support
// off neither accepts any byte.
EMUTEST_VIEW_DOUBLE BOOL DBCS_IsHostLeadByte(BYTE b) { return (g_dbcs.enabled && b >= 0x81 && b <= 0x9F) ? TRUE : FALSE; }
EMUTEST_VIEW_DOUBLE BOOL DBCS_IsLeadByte(BYTE b) {
    return (g_dbcs.enabled && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))) ? TRUE : FALSE;
}
EMUTEST_VIEW_DOUBLE int DBCS_ConvertString(const char* in, char* out, int capacity, int) {
    // The double keeps the bytes: enough for the two cells of a character.
    if (capacity < 3) return -1;
    out[0] = in[0];
    // After a zero first byte the second is not read, as the input may end there.
    out[1] = in[0] ? in[1] : 0;
    out[2] = 0;
    return 0;
}
