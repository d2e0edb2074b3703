// The print interpreters. SCS (LU type 1) arrives in pieces of the host's
// request units, so a control sequence may begin in one buffer and end in
// the next: its bytes are kept in front of the next piece. The 3270 image
// (LU type 3) arrives whole in the session record.
#include "hostprint.h"
#include "prtinterp.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

int gDoubleByte = 0;
int gFormatted = 0;
int gLu3Mpp = 0;

constexpr int kLu3MaxPositions = static_cast<int>(kLu3AttributeOffset);

enum : uint8_t {
    kNewLine1 = 0x04, kHt = 0x05, kVt = 0x0B, kFf = 0x0C, kCr = 0x0D, kSo = 0x0E, kSi = 0x0F,
    kNl = 0x15, kBs = 0x16, kEm = 0x19, kIrs = 0x1E, kLf = 0x25, kSa = 0x28, kCsp = 0x2B, kBel = 0x2F, kTrn = 0x35,
};

bool Raw() { return g_settings.fontKind == 0; }

bool PageEmpty() {
    const PRT_PAGEBUFFER* p = g_settings.pageBuffer;
    return p && p->writePos <= offsetof(PRT_PAGEBUFFER, data);
}

// A printer byte (raw kind) or an in-band code (page kinds).
int Emit(uint8_t b) { return Raw() ? PRT_PutTransparent(&b, 1) : PRT_PutCode(b); }

int EmitRepeated(uint8_t b, int count) {
    int ok = 1;
    for (int i = 0; i < count; ++i) ok &= Emit(b) ? 1 : 0;
    return ok;
}

// A line feed that counts the line; a full page is sent.
int LineFeed() {
    int ok = Emit(10);
    g_fmt.line += 1;
    if (g_fmt.line >= std::max(1, g_fmt.lineLimit)) ok = PRT_PrintPage();
    return ok;
}

// Bytes 13 and 10 without the NewLine setting: the break of word wrap.
int LineBreak() {
    int ok = Emit(13);
    g_fmt.column = 0;
    return (LineFeed() && ok) ? 1 : 0;
}

// The start of a raw page and of each line: pitch and line density once a
// page, the top margin's line feeds and the left margin's blanks.
int RawPreamble(int topMargin, int activeTop, int leftMargin, int eightLpi) {
    int ok = 1;
    if (PageEmpty()) {
        const uint8_t head[3] = {static_cast<uint8_t>(g_settings.condensed ? 15 : 18), 27,
                                 static_cast<uint8_t>(eightLpi ? '0' : '1')};
        ok &= PRT_PutTransparent(head, sizeof head) ? 1 : 0;
    }
    if (g_fmt.column == 0 && g_fmt.line == 0) {
        ok &= EmitRepeated(10, topMargin);
        g_fmt.line = activeTop;
    }
    if (g_fmt.column == 0) {
        // A margin as wide as the line would leave no room for the
        // character that starts it: it would wrap again and again.
        int left = std::clamp(leftMargin, 0, std::max(1, g_fmt.columnLimit) - 1);
        ok &= EmitRepeated(' ', left);
        g_fmt.column = left;
    }
    return ok;
}

void CountData() { g_main.dataCounter = g_main.cancelMark + 1; }

bool Matches(const uint8_t* at, const uint8_t* end, const uint8_t* text, int length) {
    return length > 0 && end - at >= length && std::memcmp(at, text, static_cast<size_t>(length)) == 0;
}
// The data ends inside what could still become `text`.
bool PartOf(const uint8_t* at, const uint8_t* end, const uint8_t* text, int length) {
    return length > 0 && end - at < length && std::memcmp(at, text, static_cast<size_t>(end - at)) == 0;
}

int HexDigit(uint8_t b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return 0;
}

int HeaderLength() { return std::clamp<int>(g_settings.headerLength, 0, sizeof g_settings.header); }
int TrailerLength() { return std::clamp<int>(g_settings.trailerLength, 0, sizeof g_settings.trailer); }

// Hex transparent data of the raw kinds. Answers the bytes it took (0: the
// byte is not hex transparent data), or -1 when the data ends inside the
// header, the trailer or a digit pair.
int HexTransparent(const uint8_t* at, const uint8_t* end, int* ok) {
    if (g_fmt.hexTransparent) {
        if (Matches(at, end, g_settings.trailer, TrailerLength())) {
            g_fmt.hexTransparent = 0;
            return TrailerLength();
        }
        if (PartOf(at, end, g_settings.trailer, TrailerLength()) || end - at < 2) return -1;
        *ok &= PRT_PutChar(HexDigit(at[0]) * 16 + HexDigit(at[1])) ? 1 : 0;
        return 2;
    }
    if (Matches(at, end, g_settings.header, HeaderLength())) {
        g_fmt.hexTransparent = 1;
        return HeaderLength();
    }
    if (PartOf(at, end, g_settings.header, HeaderLength())) return -1;
    return 0;
}

bool WrapSeparator(uint8_t b) { return b == 32 || b == '.' || b == ',' || b == ';' || b == ':' || b == 10; }
bool WrapStop(uint8_t b) { return WrapSeparator(b) || b == 12 || b == 21 || b == 25 || b == 13; }

// Word wrap at MPP: a separator whose next word would not fit is dropped and
// the line broken. True when it did so.
bool WordWrap(const uint8_t* at, const uint8_t* end, int* ok) {
    if (!g_settings.wordWrapAtMpp || !WrapSeparator(*at)) return false;
    const uint8_t* next = std::find_if(at + 1, end, WrapStop);
    int left = std::max(1, g_fmt.columnLimit) - g_fmt.column;
    if (next - at < left) return false;
    *ok &= LineBreak();
    return true;
}

const uint8_t* gRetried = nullptr;

// The bytes a step took: none when its character did not fit, so that it is
// read again at the start of the next line; but only once, as a line too
// narrow for it would wrap it for ever.
size_t Taken(const uint8_t* at, size_t length) {
    if (!g_fmt.hasPending) return length;
    g_fmt.hasPending = 0;
    if (at == gRetried) return length;
    gRetried = at;
    return 0;
}

int TranslatedChar(uint8_t host) {
    int c = PRT_HostToPc[host];
    if (c < 32) c = Raw() ? ' ' : static_cast<int>(PRT_CODE_EMPTY);
    return PRT_PutChar(c);
}

int VerticalTab() {
    const PRT_PAGEFORMAT& f = g_pageFormat;
    int target = -1;
    for (int i = 0; i < std::min<int>(f.vTabCount, 127); ++i)
        if (f.vTabs[i] - 1 > g_fmt.line) {
            target = f.vTabs[i] - 1;
            break;
        }
    int ok = 1;
    // A stop past the page's end is reached by no line: the tab ends with
    // the page.
    while (target >= 0 && g_fmt.line < target) {
        int before = g_fmt.line;
        ok &= LineFeed();
        if (g_fmt.line <= before) break;
    }
    return ok;
}

int SetAttribute(uint8_t type, uint8_t value) {
    if (type != 0x41 && type != 0) return 1;
    if (Raw()) {
        static const uint8_t underline[] = {27, '-', 1}, bold[] = {27, 'E'}, plain[] = {27, '-', 0, 27, 'F'};
        if (value == 0xF4 || value == 0xF2) return PRT_PutTransparent(underline, sizeof underline);
        if (value == 0xF5 || value == 0xF8) return PRT_PutTransparent(bold, sizeof bold);
        return PRT_PutTransparent(plain, sizeof plain);
    }
    if (value == 0xF4 || value == 0xF2) return PRT_PutCode(PRT_CODE_UNDERLINE);
    if (value == 0xF5) return PRT_PutCode(PRT_CODE_BOLD);
    if (value == 0xF8) return PRT_PutCode(PRT_CODE_PLAIN2);
    return PRT_PutCode(PRT_CODE_PLAIN);
}

void SetLineDensity(uint8_t d, uint8_t n) {
    if (!Raw()) return;
    if (d == 1) {
        g_pageFormat.eightLpi = static_cast<int>(g_settings.eightLpi);
        g_pageFormat.doubleSpacing = 0;
    } else if (d == 2) {
        int v = (n >= 1 && n <= 72) ? n : 12;
        g_pageFormat.eightLpi = v % 4 == 0;
        g_pageFormat.doubleSpacing = v < 6;
    } else if (d == 17) {
        g_pageFormat.eightLpi = 1;
        g_pageFormat.doubleSpacing = 0;
    }
}

// Sets one field of the page format, noting a change.
void SetFormatValue(int16_t* field, int value) {
    auto v = static_cast<int16_t>(value);
    if (*field != v) g_fmt.formatChanged = 1;
    *field = v;
}

const int32_t* KindMargins() { return Raw() ? g_settings.marginsCharsDefault : g_settings.marginsCharsMono; }

// The format of one direction: extent (MPP or MPL), near margin, far margin
// held as a distance from the extent, and the stops.
void SetFormat(const uint8_t* params, int count, int16_t* extent, int16_t* nearMargin, int16_t* farMargin,
               int16_t* stops, int16_t* stopCount, int16_t settingExtent, int nearIndex, int farIndex) {
    int16_t oldExtent = *extent, oldNear = *nearMargin, oldFar = *farMargin;
    *extent = settingExtent;
    *nearMargin = static_cast<int16_t>(KindMargins()[nearIndex]);
    *farMargin = static_cast<int16_t>(KindMargins()[farIndex]);
    *stopCount = 0;
    int given = count - 1;  // the count byte counts itself
    if (given >= 1) {
        *extent = oldExtent;
        SetFormatValue(extent, params[0]);
    }
    if (given >= 2) {
        *nearMargin = oldNear;
        SetFormatValue(nearMargin, params[1]);
    }
    if (given >= 3) {
        *farMargin = oldFar;
        SetFormatValue(farMargin, *extent - params[2]);
    }
    // Stops past the 127 the format holds are ignored.
    for (int i = 3; i < given && *stopCount < 127; ++i) stops[(*stopCount)++] = params[i];
}

// The raw interpreter's limits, from the active page format.
void RawLimits() {
    g_fmt.lineLimit = g_pageFormat.mpl - g_pageFormat.bottom;
    g_fmt.columnLimit = g_pageFormat.mpp - g_pageFormat.right;
}

// One SCS print buffer. The raw and the page kind differ in the preamble of
// each byte and in a few controls; the rest is shared.
int InterpretScs() {
    PRT_SESSION* s = g_session;
    const bool raw = Raw();
    uint8_t* begin = s->printData - std::clamp(g_main.lu1Carried, 0, 4096);
    const uint8_t* end = s->printData + s->printDataLength;
    g_main.lu1Carried = 0;
    s->printData = begin;
    if (!raw) PRT_PageMetrics();
    int ok = 1;
    gRetried = nullptr;
    const uint8_t* p = begin;
    while (p < end && ok) {
        if (raw) {
            RawLimits();
            ok &= RawPreamble(static_cast<int>(g_settings.marginsCharsDefault[1]), g_pageFormat.top,
                              g_pageFormat.left, g_pageFormat.eightLpi);
        }
        CountData();
        const uint8_t b = *p;
        size_t used = 1;
        switch (b) {
        case kNewLine1:
            if (PRT_CarryOver(p, end, 2)) return ok;
            ok &= PRT_NewLine();
            // An ignored new line is a blank that may wrap: then it is read
            // again on the next line, like a character.
            used = Taken(p, 2);
            break;
        case kHt: ok &= PRT_Tab(g_fmt.column, g_pageFormat.hTabs, g_pageFormat.hTabCount, raw ? ' ' : static_cast<int>(PRT_CODE_EMPTY)); break;
        case 0x08:
        case 0x14:
        case 0x24: break;
        case kVt: ok &= VerticalTab(); break;
        case kFf:
            if (raw && g_newShell) ok &= Emit(12);
            ok &= PRT_PrintPage();
            break;
        case kCr:
            ok &= Emit(13);
            g_fmt.column = 0;
            break;
        case kSo:
        case kSi:
            gDoubleByte = b == kSo;
            ok &= PRT_PutChar(' ');
            used = Taken(p, used);
            break;
        case kNl:
            ok &= PRT_NewLine();
            // A blank that wrapped is read again whole, both lines with it.
            if (raw && g_pageFormat.doubleSpacing && !g_fmt.hasPending) ok &= PRT_NewLine();
            used = Taken(p, used);
            break;
        case kBs: {
            int column = g_fmt.column - 1;
            if (column >= 0) {
                ok &= Emit(13);
                ok &= EmitRepeated(' ', column);
                g_fmt.column = column;
            } else {
                g_fmt.column = 0;
            }
            break;
        }
        case kIrs:
        case kLf:
            ok &= LineFeed();
            if (raw && g_pageFormat.doubleSpacing) ok &= LineFeed();
            break;
        case kSa:
            if (PRT_CarryOver(p, end, 3)) return ok;
            ok &= SetAttribute(p[1], p[2]);
            used = 3;
            break;
        case kBel:
            if (raw) ok &= Emit(7);
            break;
        case kTrn: {
            if (PRT_CarryOver(p, end, 2)) return ok;
            size_t n = p[1];
            if (PRT_CarryOver(p, end, 2 + n)) return ok;
            ok &= PRT_PutTransparent(p + 2, n);
            used = 2 + n;
            break;
        }
        case kCsp: {
            if (PRT_CarryOver(p, end, 2)) return ok;
            uint8_t kind = p[1];
            if (kind == 0xC1 || kind == 0xC2) {
                if (PRT_CarryOver(p, end, 3)) return ok;
                int count = p[2];
                // A count below 2 covers only itself.
                size_t length = 2 + static_cast<size_t>(std::max(count, 1));
                if (PRT_CarryOver(p, end, length)) return ok;
                if (kind == 0xC1) {
                    PRT_SetHorizontalFormat(p + 3, count);
                } else {
                    PRT_SetVerticalFormat(p + 3, count);
                }
                used = length;
                break;
            }
            if (kind == 0xC6) {
                if (PRT_CarryOver(p, end, 3)) return ok;
                uint8_t d = p[2];
                if (d == 2) {
                    if (PRT_CarryOver(p, end, 4)) return ok;
                    SetLineDensity(d, p[3]);
                    used = 4;
                } else {
                    SetLineDensity(d, 0);
                    used = 3;
                }
                break;
            }
            // An unknown control sequence prints as text.
            ok &= TranslatedChar(b);
            used = Taken(p, used);
            break;
        }
        default: {
            if (raw) {
                int hex = HexTransparent(p, end, &ok);
                if (hex < 0) {
                    if (PRT_CarryOver(p, end, SIZE_MAX)) return ok;
                }
                if (hex > 0) {
                    used = static_cast<size_t>(hex);
                    break;
                }
                if (WordWrap(p, end, &ok)) break;
            }
            if (gDoubleByte) {
                if (PRT_CarryOver(p, end, 2)) return ok;
                ok &= PRT_PutDoubleByte(p[0], p[1]);
                used = Taken(p, 2);
                break;
            }
            ok &= TranslatedChar(b);
            used = Taken(p, used);
            break;
        }
        }
        p += used;
    }
    return ok;
}

// ---- LU type 3 ----

bool Honoured(int position, uint8_t order) {
    const uint8_t* attributes = g_session->printArea + kLu3AttributeOffset;
    if (attributes[4 * position + 1] & DS_ATTR_NOT_HONOURED) return false;
    return order == kFf || !gFormatted;
}

int EndOfMessage() {
    int ok = 1;
    if (g_fmt.column != 0) ok &= PRT_NewLine();
    PRT_ClosePrintJob(1);
    if (g_main.cancelMark) {
        g_main.held = 1;
        g_main.iconState = 3;
        if (g_mainDlg) SetDlgItemTextA(g_mainDlg, IDC_HOLD, PRT_String(2802).c_str());
    }
    g_main.dataCounter = 2;
    g_main.cancelMark = 0;
    if (HWND hold = g_mainDlg ? GetDlgItem(g_mainDlg, IDC_HOLD) : nullptr) EnableWindow(hold, TRUE);
    return ok;
}

int InterpretLu3(bool raw) {
    PRT_SESSION* s = g_session;
    int count = std::clamp<int>(s->lu3DataLength, 0, kLu3MaxPositions);
    const uint8_t* image = s->printArea;
    const uint8_t* end = image + count;
    const int32_t* dm = g_settings.marginsCharsDefault;
    if (raw) {
        g_fmt.lineLimit = g_settings.maxPresLine - dm[3];
        g_fmt.columnLimit = gLu3Mpp - dm[2];
    } else {
        g_fmt.lineLimit = 32000;
        g_fmt.columnLimit = 32000;
        PRT_PageMetrics();
    }
    int ok = 1;
    int i = 0;
    gRetried = nullptr;
    while (i < count && ok) {
        if (raw) ok &= RawPreamble(dm[1], dm[1], dm[0], static_cast<int>(g_settings.eightLpi));
        CountData();
        const uint8_t b = image[i];
        int used = 1;
        bool order = b == kFf || b == kCr || b == kNl || b == kEm;
        if (order && Honoured(i, b)) {
            if (b == kFf) {
                if (raw && g_newShell) ok &= Emit(12);
                ok &= PRT_PrintPage();
            } else if (b == kCr) {
                ok &= Emit(13);
                g_fmt.column = 0;
            } else if (b == kNl) {
                ok &= PRT_NewLine();
                used = static_cast<int>(Taken(image + i, static_cast<size_t>(used)));
            } else {
                return (EndOfMessage() && ok) ? 1 : 0;
            }
        } else if (order) {
            ok &= PRT_PutChar(' ');
            used = static_cast<int>(Taken(image + i, static_cast<size_t>(used)));
        } else {
            const uint8_t* at = image + i;
            int hex = raw ? HexTransparent(at, end, &ok) : 0;
            if (hex > 0) {
                used = hex;
            } else if (!(raw && WordWrap(at, end, &ok))) {
                ok &= PRT_PutChar(b < 32 ? ' ' : b);
                used = static_cast<int>(Taken(image + i, static_cast<size_t>(used)));
            }
        }
        i += used;
    }
    return ok;
}

}  // namespace

int PRT_DoubleByteOn() { return gDoubleByte; }
int PRT_LU3Formatted() { return gFormatted; }

void PRT_ResetInterpreters() {
    gDoubleByte = 0;
    gFormatted = 0;
    g_fmt.hexTransparent = 0;
    g_main.lu1Carried = 0;
}

int PRT_CarryOver(const uint8_t* at, const uint8_t* end, size_t needed) {
    if (static_cast<size_t>(end - at) >= needed) return 0;
    PRT_SESSION* s = g_session;
    size_t keep = static_cast<size_t>(end - at);
    // s->printData is the buffer's start while the interpreter runs.
    std::memmove(s->printData, at, keep);
    g_main.lu1Carried = static_cast<int>(keep);
    s->printData += keep;
    return 1;
}

void PRT_SetHorizontalFormat(const uint8_t* params, int count) {
    PRT_PAGEFORMAT& f = g_pageFormat;
    SetFormat(params, count, &f.mpp, &f.left, &f.right, f.hTabs, &f.hTabCount, g_settings.maxPresPos, 0, 2);
    if (count >= 4) PRT_AutoFontSize();
    g_fmt.columnLimit = f.mpp - f.right;
}

void PRT_SetVerticalFormat(const uint8_t* params, int count) {
    PRT_PAGEFORMAT& f = g_pageFormat;
    SetFormat(params, count, &f.mpl, &f.top, &f.bottom, f.vTabs, &f.vTabCount, g_settings.maxPresLine, 1, 3);
    if (count >= 4) PRT_AutoFontSize();
    g_fmt.lineLimit = f.mpl - f.bottom;
}

int PRT_SCSRaw() { return InterpretScs(); }
int PRT_SCSControl() { return InterpretScs(); }
int PRT_LU3Raw() { return InterpretLu3(true); }
int PRT_LU3Page() { return InterpretLu3(false); }

void PRT_LU3LineLength() {
    gFormatted = 0;
    gLu3Mpp = g_settings.maxPresPos;
    if (!g_session || !g_settings.hostOverrides || g_session->connSettings.luType != 3) return;
    static const int lengths[4] = {132, 40, 64, 80};
    int format = (g_session->wcc & 0x30) >> 4;
    gLu3Mpp = lengths[format];
    gFormatted = format != 0;
    if (g_pageFormat.mpp != gLu3Mpp) {
        g_pageFormat.mpp = static_cast<int16_t>(gLu3Mpp);
        g_fmt.formatChanged = 1;
        PRT_AutoFontSize();
    }
}

int PRT_InterpretStream() {
    if (!g_session || g_settings.fontKind < 0 || g_settings.fontKind > 2) return 0;
    g_fmt.hasPending = 0;
    PRT_SetHostToLocal(PRT_HostToPc);
    PRT_SetDoubleByteTable(PRT_DoubleByteTable, PRT_DoubleByteTable ? PRT_DoubleByteCount : 0);
    int lu = g_session->connSettings.luType;
    if (lu == 3) {
        PRT_LU3LineLength();
        return Raw() ? PRT_LU3Raw() : PRT_LU3Page();
    }
    if (lu != 1) return 0;
    if (!g_session->printData) return 1;
    return Raw() ? PRT_SCSRaw() : PRT_SCSControl();
}
