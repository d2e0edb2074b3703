// The double-byte state of the view: the system's double-byte flag and
// language, the shift states of both directions, the conversion library
// (tvdbl, bound by ordinal) and the input-method entry points.
#include "dbcs.h"

#include "core/neighbours/settings.h"

#include <tvdbl.h>

#include <platform/kernel.h>
#include <platform/locale.h>
#include <platform/module.h>
#include <platform/profile.h>
#include <platform/user.h>

#include <strings.h>

#include <cstring>

namespace {

using ConstructProc = TVDBLOBJECT* (*)(TVDBLOBJECT*);
using ConvertStringProc = int (*)(TVDBLOBJECT*, const char*, char*, int, int, int, int, int*, int);
using ConvertCharProc = WORD (*)(TVDBLOBJECT*, WORD, int);

// The conversion library's handle, the object its constructor fills in place, and the two
// converters. `made` is true only when the constructor was found and returned non-null, so both
// converters are called only after checking it.
struct Library {
    HMODULE module = nullptr;
    TVDBLOBJECT object{};
    bool made = false;
    ConvertStringProc convertString = nullptr;
    ConvertCharProc convertChar = nullptr;
};

// DBCS_Init overwrites these starting values, and DBCS_Release puts them back. A shift state of 1
// is ASCII, being the index of TVDBL_SHIFT_ASCII in kToLibrary.
DBCSSTATE g_state{-1, 0, 1, 1};
bool g_initialised = false;
Library g_library;
DBCSIMM g_imm{};

// Host code kinds of setting 73.
constexpr int kHostKinds[] = {TVDBL_SJIS, TVDBL_JIS, TVDBL_JIS, TVDBL_JIS, TVDBL_JIS, TVDBL_EUC, TVDBL_DEC};
// Program shift state to the library's and back.
constexpr int kToLibrary[] = {TVDBL_SHIFT_KANJI, TVDBL_SHIFT_ASCII, TVDBL_SHIFT_KATAKANA, TVDBL_SHIFT_ROMAN};
// Searches kToLibrary backwards, from value to index. A value the table lacks gives 1, the ASCII
// state.
int FromLibrary(int s) {
    for (int i = 0; i < 4; ++i)
        if (kToLibrary[i] == s) return i;
    return 1;
}

// A setting outside 0 to 6 counts as 0, so the result can index the seven entries of kHostKinds
// without a further check.
int HostEncoding() {
    const int v = EMU_GetIntSetting(EMUSET_HOST_ENCODING);
    return v >= 0 && v <= 6 ? v : 0;
}
// Settings 1 to 4 are the ones kHostKinds maps to TVDBL_JIS. They differ only in the kanji-in
// escape that DBCS_GetJisEscape picks.
bool IsJisHost() {
    const int v = HostEncoding();
    return v >= 1 && v <= 4;
}

// Access to the state from the getters and setters goes through here, so whichever is called first
// runs DBCS_Init and no start-up order is needed.
DBCSSTATE& State() {
    if (!g_initialised) DBCS_Init();
    return g_state;
}

// Runs at most once with success: a loaded module ends later calls at once, even if its
// constructor was missing. When the load fails the handle stays null, and the next call tries
// again.
void BindLibrary() {
    if (g_library.module) return;
    g_library.module = LoadLibraryA("TVDBL.DLL");
    if (!g_library.module) return;
    // MAKEINTRESOURCE puts the ordinal where GetProcAddress expects a name, so these numbers must
    // match the library's export table.
    auto construct = reinterpret_cast<ConstructProc>(GetProcAddress(g_library.module, MAKEINTRESOURCE(14)));
    g_library.convertString = reinterpret_cast<ConvertStringProc>(GetProcAddress(g_library.module, MAKEINTRESOURCE(24)));
    g_library.convertChar = reinterpret_cast<ConvertCharProc>(GetProcAddress(g_library.module, MAKEINTRESOURCE(25)));
    g_library.made = construct && construct(&g_library.object) != nullptr;
}

}  // namespace

// Starts the state afresh on each call, with both shift states back at ASCII. The language is read
// only on a double-byte system and is -1 otherwise. The input-method library is likewise loaded
// only there, while the conversion library is bound in either case.
DBCSSTATE* DBCS_Init() {
    g_initialised = true;
    g_state.enabled = GetSystemMetrics(SM_DBCSENABLED) != 0;
    g_state.language = g_state.enabled ? DBCS_GetLanguageCode() : -1;
    g_state.hostShift = 1;
    g_state.sendShift = 1;
    if (g_state.enabled) TN_LoadImm();
    BindLibrary();
    return &g_state;
}

// Ignores its argument and resets the state of the whole module. The entry points are cleared
// along with the handles because they point into the unloaded libraries. Clearing g_initialised
// makes the next use of State() start everything again.
void DBCS_Release(DBCSSTATE*) {
    if (g_imm.winnls32) FreeLibrary(g_imm.winnls32);
    if (g_imm.imm32) FreeLibrary(g_imm.imm32);
    g_imm = DBCSIMM{};
    if (g_library.module) FreeLibrary(g_library.module);
    g_library = Library{};
    g_initialised = false;
    g_state = DBCSSTATE{-1, 0, 1, 1};
}

// Compares the profile's language abbreviation without regard to case, so "jpn" gives
// DBCSLANG_JAPANESE. A missing entry reads as "enu", which matches no row and gives 0.
int DBCS_GetLanguageCode() {
    char lang[16] = {};
    GetProfileStringA("intl", "sLanguage", "enu", lang, sizeof lang);
    struct Named {
        const char* abbrev;
        int code;
    };
    static constexpr Named kLanguages[] = {{"JPN", DBCSLANG_JAPANESE},
                                           {"KOR", DBCSLANG_KOREAN},
                                           {"CHS", DBCSLANG_CHINESE_SIMPLIFIED},
                                           {"CHT", DBCSLANG_CHINESE_TRADITIONAL}};
    for (const Named& n : kLanguages)
        if (strcasecmp(lang, n.abbrev) == 0) return n.code;
    return 0;
}

// Each library is loaded only while its handle is null, so a repeated call keeps what is bound and
// tries again only what failed to load.
void TN_LoadImm() {
    if (!g_imm.imm32) {
        g_imm.imm32 = LoadLibraryA("imm32.dll");
        // Without the input-method library the entry points stay null and
        // its companion is not tried.
        if (!g_imm.imm32) return;
        g_imm.getContext = reinterpret_cast<void*>(GetProcAddress(g_imm.imm32, "ImmGetContext"));
        g_imm.releaseContext = reinterpret_cast<void*>(GetProcAddress(g_imm.imm32, "ImmReleaseContext"));
        g_imm.getOpenStatus = reinterpret_cast<void*>(GetProcAddress(g_imm.imm32, "ImmGetOpenStatus"));
        g_imm.setOpenStatus = reinterpret_cast<void*>(GetProcAddress(g_imm.imm32, "ImmSetOpenStatus"));
        g_imm.setCompositionFont = reinterpret_cast<void*>(GetProcAddress(g_imm.imm32, "ImmSetCompositionFontA"));
        g_imm.setCompositionWindow = reinterpret_cast<void*>(GetProcAddress(g_imm.imm32, "ImmSetCompositionWindow"));
        g_imm.enableIme = reinterpret_cast<void*>(GetProcAddress(g_imm.imm32, "ImmWINNLSEnableIME"));
    }
    if (!g_imm.winnls32) {
        g_imm.winnls32 = LoadLibraryA("winnls32.dll");
        // The companion's export is a fallback, taken only when imm32 did not supply
        // ImmWINNLSEnableIME.
        if (g_imm.winnls32 && !g_imm.enableIme)
            g_imm.enableIme = reinterpret_cast<void*>(GetProcAddress(g_imm.winnls32, "WINNLS32EnableIME"));
    }
}

const DBCSIMM& DBCS_Imm() { return g_imm; }

// Copies the table, so the caller's may go away afterwards. With null handles DBCS_Release has no
// library to free for these entries. TN_LoadImm takes a null imm32 as not loaded and would
// overwrite them, so bind after DBCS_Init.
void DBCS_BindImm(const DBCSIMM* entries) {
    g_imm = entries ? *entries : DBCSIMM{};
    g_imm.imm32 = g_imm.winnls32 = nullptr;
}

namespace {

// Runs `use` with the window's input context, released afterwards.
template <class Use>
bool WithContext(HWND window, Use use) {
    // Both entry points are required before a context is taken, since one that could not be
    // released must not be fetched.
    if (!g_imm.getContext || !g_imm.releaseContext) return false;
    HIMC context = reinterpret_cast<IMMGETCONTEXTPROC>(g_imm.getContext)(window);
    if (!context) return false;
    const bool done = use(context);
    reinterpret_cast<IMMRELEASECONTEXTPROC>(g_imm.releaseContext)(window, context);
    return done;
}

}  // namespace

// Works on the window itself and so needs no input context, unlike the calls below.
bool DBCS_ImeEnable(HWND window, int enable) {
    if (!g_imm.enableIme) return false;
    return reinterpret_cast<IMMENABLEIMEPROC>(g_imm.enableIme)(window, enable ? TRUE : FALSE) != 0;
}

// False means closed, but also not bound or no context; callers cannot tell these apart.
bool DBCS_ImeIsOpen(HWND window) {
    if (!g_imm.getOpenStatus) return false;
    return WithContext(window, [](HIMC c) { return reinterpret_cast<IMMGETOPENSTATUSPROC>(g_imm.getOpenStatus)(c) != 0; });
}

bool DBCS_ImeSetCompositionWindow(HWND window, POINT point) {
    if (!g_imm.setCompositionWindow) return false;
    return WithContext(window, [point](HIMC c) {
        // With CFS_POINT only the position counts, so the rectangle stays empty.
        COMPOSITIONFORM form{CFS_POINT, point, RECT{0, 0, 0, 0}};
        return reinterpret_cast<IMMSETCOMPOSITIONWINDOWPROC>(g_imm.setCompositionWindow)(c, &form) != 0;
    });
}

bool DBCS_ImeSetCompositionFont(HWND window, const LOGFONTA* font) {
    if (!g_imm.setCompositionFont || !font) return false;
    return WithContext(window, [font](HIMC c) {
        // The entry point takes a non-const LOGFONTA, so it gets a copy and the caller's font
        // stays as it was.
        LOGFONTA copy = *font;
        return reinterpret_cast<IMMSETCOMPOSITIONFONTPROC>(g_imm.setCompositionFont)(c, &copy) != 0;
    });
}

bool DBCS_IsLanguageSystem() {
    const DBCSSTATE& s = State();
    return s.enabled && (s.language == DBCSLANG_JAPANESE || s.language == DBCSLANG_KOREAN ||
                         s.language == DBCSLANG_CHINESE_SIMPLIFIED || s.language == DBCSLANG_CHINESE_TRADITIONAL);
}

// Returns 0 and leaves `out` untouched for a host that is not JIS or a kind other than 0, 1 and 2.
// The longest sequence has six bytes, seven with its terminator, which fits the eight bytes asked
// of the caller.
int DBCS_GetJisEscape(int kind, char* out) {
    static constexpr const char* kKanjiIn[] = {"\033$@", "\033$B", "\033&@\033$B", "\033$(D"};
    if (!IsJisHost()) return 0;
    const char* text = nullptr;
    // IsJisHost has limited the setting to 1 to 4, so the index is 0 to 3: setting 2 takes the
    // second entry, ESC $ B.
    if (kind == 0) text = kKanjiIn[HostEncoding() - 1];
    if (kind == 1) text = "\033(B";
    if (kind == 2) text = "\033(I";
    if (!text) return 0;
    std::strcpy(out, text);
    return 1;
}

const DBCSSTATE* DBCS_GetState() { return &State(); }
int DBCS_GetHostShiftState() { return State().hostShift; }
void DBCS_SetHostShiftState(int state) { State().hostShift = state; }
int DBCS_GetSendShiftState() { return State().sendShift; }
// Ignored unless the host is JIS, so the sending state keeps its value for other encodings. The
// host's state above is stored without this test.
void DBCS_SetSendShiftState(int state) {
    if (IsJisHost()) State().sendShift = state;
}

BOOL DBCS_IsLeadByte(BYTE b) { return State().enabled && IsDBCSLeadByte(b) ? TRUE : FALSE; }

// Judges a byte by the host's encoding, where DBCS_IsLeadByte goes by the system's code page. For
// EUC and DEC hosts 0xA1 to 0xFE lead and 0xA0 does not. JIS marks double-byte text by escape
// sequences, so no single byte value can tell there.
BOOL DBCS_IsHostLeadByte(BYTE b) {
    if (!State().enabled) return FALSE;
    switch (kHostKinds[HostEncoding()]) {
    case TVDBL_SJIS: return IsDBCSLeadByte(b);
    case TVDBL_EUC:
    case TVDBL_DEC: return b >= 0xA1 && b <= 0xFE;
    default: return FALSE;
    }
}

// Returns the code unchanged while the library or its converter is not available.
WORD DBCS_ConvertChar(WORD code) {
    BindLibrary();
    if (!g_library.made || !g_library.convertChar) return code;
    return g_library.convertChar(&g_library.object, code, kHostKinds[HostEncoding()]);
}

// A non-zero direction converts host text to Shift-JIS, zero converts Shift-JIS to the host's
// encoding. The result is 0 or -1; a null input counts as empty text.
int DBCS_ConvertString(const char* in, char* out, int capacity, int direction) {
    if (!out || capacity <= 0) return -1;
    if (!in) in = "";
    const int host = kHostKinds[HostEncoding()];
    BindLibrary();
    if (!g_library.made || !g_library.convertString || host == TVDBL_SJIS) {
        // Nothing to convert: the bytes as they are, within the capacity.
        const size_t n = std::strlen(in);
        // One byte is kept for the terminator. With capacity 4, "abc" is copied whole and returns
        // 0, while "abcd" leaves "abc" in `out` and returns -1.
        const size_t room = static_cast<size_t>(capacity) - 1;
        std::memcpy(out, in, n < room ? n : room);
        out[n < room ? n : room] = 0;
        return n <= room ? 0 : -1;
    }
    DBCSSTATE& s = State();
    // The mask keeps the index within the table's four entries, whatever a setter stored: 5 would
    // be read as 1.
    const int shift = kToLibrary[(direction ? s.hostShift : s.sendShift) & 3];
    int newShift = shift;
    const int rc = direction ? g_library.convertString(&g_library.object, in, out, capacity, host, TVDBL_SJIS, shift,
                                                       &newShift, 0)
                             : g_library.convertString(&g_library.object, in, out, capacity, TVDBL_SJIS, host, shift,
                                                       &newShift, 0);
    // Only sending carries its shift state over to the next call, so text sent in pieces goes on
    // in the same character set. A shift met while converting host text is not stored here.
    if (!direction && host == TVDBL_JIS && newShift != shift) DBCS_SetSendShiftState(FromLibrary(newShift));
    return rc < 0 ? -1 : 0;
}
