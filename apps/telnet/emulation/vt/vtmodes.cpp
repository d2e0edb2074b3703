// Modes, renditions, cursor save and restore and the keypad mode of the
// common VT layer.
#include <cctype>

#include "core/charsets.h"
#include "core/neighbours/keyboard.h"
#include "core/neighbours/settings.h"
#include "vtemulator.h"

namespace {

// The isPrivate flag is part of the key: 2, 4 and 6 each name one mode after a '?' and a different
// one without it.
struct MODEBIT {
    bool isPrivate;
    int number;
    DWORD bit;  // 0: accepted, changes nothing
};

constexpr MODEBIT kModes[] = {
    {true, 1, MODE_DECCKM},   {true, 2, MODE_DECANM},   {true, 3, MODE_DECCOLM}, {true, 4, MODE_DECSCLM},
    {true, 5, MODE_DECSCNM},  {true, 6, MODE_DECOM},    {true, 7, MODE_DECAWM},  {true, 8, MODE_DECARM},
    {true, 9, MODE_INTERLACE}, {true, 18, MODE_DECPFF}, {true, 19, MODE_DECPEX}, {true, 25, MODE_DECTCEM},
    {true, 42, MODE_DECNRCM}, {true, 66, 0},            {false, 2, MODE_KAM},    {false, 4, MODE_IRM},
    {false, 6, MODE_ERM},     {false, 12, MODE_SRM},    {false, 20, MODE_LNM},
};

// SGR 30-37 / 40-47 to the colour index.
constexpr BYTE kSgrColors[8] = {0, 12, 10, 14, 9, 13, 11, 15};

// A decimal digit (what std::isdigit says of these bytes, without its call).
inline bool IsDigit(BYTE b) { return b >= '0' && b <= '9'; }

// Attribute bits that SGR never touches: font selector and other uses.
constexpr WORD kKeptAttrBits = 0xC300;

}  // namespace

// The bit is OR-ed into *first, so a caller can gather several numbers into one word. The result
// is 1 for every listed number, even ?66, whose bit is 0; an override can therefore tell an
// accepted mode that does nothing from an unknown one.
int CVTEmulator::ModeNumberToBit(int number, bool isPrivate, DWORD* first, DWORD*) {
    for (const auto& m : kModes) {
        if (m.isPrivate == isPrivate && m.number == number) {
            *first |= m.bit;
            return 1;
        }
    }
    return 0;
}

// A leading '?' covers the whole list: "?1;7" gathers MODE_DECCKM and MODE_DECAWM and makes one
// ApplyModes call. Unknown numbers add no bit. A byte that is neither a digit nor ';' ends the
// scan, but what was gathered before it still applies.
void CVTEmulator::SetResetModeSeq(BYTE final) {
    const BYTE* p = Params();
    if (!(std::isdigit(*p) || *p == ';' || *p == '?')) return;
    const bool isPrivate = *p == '?';
    if (isPrivate) ++p;
    DWORD first = 0, second = 0;
    while (*p) {
        if (*p == ';') {
            ++p;
            continue;
        }
        if (!std::isdigit(*p)) break;
        int n = 0;
        p += CParamBuffer::ParseInt(p, &n, 0);
        ModeNumberToBit(n, isPrivate, &first, &second);
    }
    if (first || second) ApplyModes(final, first, second);
}

// The mode word is updated first, and the side effects follow from the bits the sequence named.
// Most of them therefore run again even when the mode already had the requested value.
void CVTEmulator::ApplyModes(BYTE final, DWORD first, DWORD) {
    DWORD& w0 = Modes(0);
    const DWORD before = w0;
    const bool set = final == 'h';
    if (set)
        w0 |= first;
    else
        w0 &= ~first;
    if (first & MODE_DECNRCM) {
        if (m_pCharSets) m_pCharSets->Reset();
    }
    if (first & MODE_DECTCEM) PostDisplayOp(set ? DOP_CURSOR_SHOW : DOP_CURSOR_HIDE);
    KEYBOARD_SetCursorKeyGroup((w0 & MODE_DECCKM) ? 1 : 0);
    // The column change alone compares old and new words: repeating ?3h while the bit is already
    // set must not reset the screen again.
    if ((first & MODE_DECCOLM) && ((before ^ w0) & MODE_DECCOLM)) {
        ResetScreen();
        if (set)
            PREFERIO_SetOption(TNOPT_132_COLUMNS);
        else
            PREFERIO_ClearOption(TNOPT_132_COLUMNS);
    }
    if (first & MODE_DECSCNM) {
        PostDisplayOp(set ? DOP_INVALIDATE3 : DOP_INVALIDATE4);
        PostDisplayOp(DOP_INVALIDATE);
    }
    // Setting and resetting origin mode both home the cursor, after the word holds the new value.
    if (first & MODE_DECOM) GotoOriginRelative(0, 0);
}

// Applies the parameters from left to right to the current rendition, so a later one can undo an
// earlier one. Empty text acts as a single 0.
void CVTEmulator::SelectRendition() {
    WORD& attr = m_pRendition->current.attr;
    const BYTE* p = Params();
    if (!*p) {
        attr &= kKeptAttrBits;
        Modes(0) &= ~MODE_COLOR;
        return;
    }
    while (*p) {
        // A ';' met at this point stands for an omitted parameter and clears the attributes like a
        // 0: ";4" clears, then underlines.
        if (*p == ';') {
            attr &= kKeptAttrBits;
            ++p;
            continue;
        }
        if (!IsDigit(*p)) break;
        int n = 0;
        int digits;
        // One or two digits, as nearly every rendition has, without the
        // general parser's call.
        if (!IsDigit(p[1])) {
            n = p[0] - '0';
            digits = 1;
        } else if (!IsDigit(p[2])) {
            n = (p[0] - '0') * 10 + (p[1] - '0');
            digits = 2;
        } else {
            digits = CParamBuffer::ParseInt(p, &n, 0);
        }
        const BYTE* after = p + digits;
        bool more = true;
        if (m_baseRenditionRule)
            BaseRenditionParam(n, &more, &after, digits);
        else
            SetRenditionParam(n, &more, &after, digits);
        if (!more) return;
        p = after;
        // The separator is skipped only if something follows it. In "1;" it stays for the next
        // pass, where it counts as an omitted parameter and clears the bold again.
        if (*p == ';' && p[1]) ++p;
    }
}

void CVTEmulator::SetRenditionParam(int n, bool* more, const BYTE** text, int digits) {
    BaseRenditionParam(n, more, text, digits);
}

// On entry *text points just past the number, which lets a parameter look at those after it.
// Setting *more to false makes SelectRendition stop.
void CVTEmulator::BaseRenditionParam(int n, bool* more, const BYTE** text, int) {
    WORD& attr = m_pRendition->current.attr;
    BYTE* color = m_pRendition->color;
    switch (n) {
    case 0:
        attr &= kKeptAttrBits;
        Modes(0) &= ~MODE_COLOR;
        return;
    case 1:
        attr |= ATTR_BOLD;
        return;
    case 4:
        attr |= ATTR_UNDERLINE;
        return;
    case 5:
        attr |= ATTR_BLINK;
        return;
    case 7:
        attr |= ATTR_REVERSE;
        return;
    case 22:
        attr &= static_cast<WORD>(~ATTR_BOLD);
        return;
    case 24:
        attr &= static_cast<WORD>(~ATTR_UNDERLINE);
        return;
    case 25:
        attr &= static_cast<WORD>(~ATTR_BLINK);
        return;
    case 27:
        attr &= static_cast<WORD>(~ATTR_REVERSE);
        return;
    default:
        break;
    }
    // The attribute numbers above work with any setting; the colour numbers below need this one to
    // be nonzero.
    if (EMU_GetIntSetting(EMUSET_VT_WITH_COLORS) == 0) return;
    // color[0] holds the foreground in its low half and the background in its high half, and
    // color[1] holds the same pair swapped. Foreground 12 on background 4 gives 0x4C and 0xC4.
    auto setForeground = [&](int index) {
        color[0] = static_cast<BYTE>((color[0] & 0xF0) | (index & 0xF));
        color[1] = static_cast<BYTE>((color[1] & 0x0F) | ((index & 0xF) << 4));
    };
    auto setBackground = [&](int index) {
        color[0] = static_cast<BYTE>((color[0] & 0x0F) | ((index & 0xF) << 4));
        color[1] = static_cast<BYTE>((color[1] & 0xF0) | (index & 0xF));
    };
    if (n == 2) {
        // 2;f;b: both colour indexes directly; indexes outside 0-15 are
        // masked to the 16-entry table.
        const BYTE* p = *text;
        int f = 0, b = 0;
        // Without two following numbers nothing changes and *more stays true, so in "2;1" the 1 is
        // still taken as bold. A full pair ends the whole sequence, and later parameters are
        // dropped.
        if (*p != ';') return;
        const int df = CParamBuffer::ParseInt(p + 1, &f, 0);
        if (df == 0 || p[1 + df] != ';') return;
        const int db = CParamBuffer::ParseInt(p + 2 + df, &b, 0);
        if (db == 0) return;
        setForeground(f);
        setBackground(b);
        Modes(0) |= MODE_COLOR;
        *more = false;
        return;
    }
    const bool fg = n >= 30 && n <= 37;
    const bool bg = n >= 40 && n <= 47;
    if (!fg && !bg) return;
    // The first colour after a reset passes true for the side this parameter does not set: 31
    // calls SetDefaultColors(false, true).
    if (!(Modes(0) & MODE_COLOR)) {
        Modes(0) |= MODE_COLOR;
        SetDefaultColors(!fg, !bg);
    }
    if (fg)
        setForeground(kSgrColors[n - 30]);
    else
        setBackground(kSgrColors[n - 40]);
}

void CVTEmulator::SaveCursor() {
    m_pPage->m_saved = m_pPage->m_cursor;
    m_pRendition->second = m_pRendition->current;
    if (m_pCharSets) m_pCharSets->Save();
    DWORD& w2 = Modes(2);
    const DWORD w0 = Modes(0);
    // The two modes are kept in word 2 at the same bit positions they have in word 0, so
    // RestoreCursor can copy them back with the same mask.
    w2 = (w2 & ~(MODE_DECOM | MODE_DECAWM)) | (w0 & (MODE_DECOM | MODE_DECAWM));
}

void CVTEmulator::RestoreCursor() {
    m_pRendition->current = m_pRendition->second;
    if (m_pCharSets) m_pCharSets->Restore();
    DWORD& w0 = Modes(0);
    w0 = (w0 & ~(MODE_DECOM | MODE_DECAWM)) | (Modes(2) & (MODE_DECOM | MODE_DECAWM));
    const CURSORPOS saved = m_pPage->m_saved;
    // A negative saved row or column is no usable position, so the cursor goes home instead.
    if (saved.row < 0 || saved.column < 0)
        SetCursorPos(0, 0);
    else
        SetCursorPos(saved.row, saved.column);
}

void CVTEmulator::KeypadModeSeq(BYTE final) {
    if (final == '=') {
        Modes(0) |= MODE_DECKPAM;
        KEYBOARD_SetKeypadGroup(0);
    } else {
        Modes(0) &= ~MODE_DECKPAM;
        KEYBOARD_SetKeypadGroup(1);
    }
}
