// "Printer Session Settings": the font kind, new lines, the maximum print
// position and line, the idle time-out, the margins, the transparent-data
// header and trailer and the reaction to output errors.
#include "hostprint.h"
#include "prefdlg.h"

#include <platform/commdlg.h>
#include <tvcore32.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Runs a modal settings dialog. Radio choices, the hex switch and the unit system live in gPref,
// which PRT_PrefDialog fills from g_settings before the dialog opens; check boxes and edits keep
// their values in the controls until OK. Ok first checks the entries, then copies the values into
// g_settings, and gPref.changed records whether one of them differed. The font button works
// differently: SelectFont stores its result at once. The conversions at the end hold no state and
// serve both showing and reading back.
constexpr int kMinMpp = 40, kMinMpl = 20, kMinTimeout = 5;
// The ids do not ascend: index 1 is 1017 and index 2 is 1016. The margin arrays use the same
// order, so moving an id here would swap two margins.
constexpr int kMarginIds[4] = {1015, 1017, 1016, 1018};  // left, top, right, bottom
// Entry i belongs to the setting CheckField(i) returns, so both lists must change together; 1013
// at index 2, for instance, is upperCaseOnly.
constexpr int kCheckIds[6] = {1011, 1010, 1013, 1012, 1033, 1034};

// kind runs 0 to 2, newLine 0 to 3 and onError 0 to 2, each being the offset from the first radio
// button id of its group. changed collects the differences that make Ok mark the session as
// modified.
struct PrefState {
    int kind, newLine, onError, inHex, metric, changed;
};
PrefState gPref;

uint32_t* CheckField(int i) {
    uint32_t* fields[6] = {&g_settings.hostOverrides, &g_settings.wordWrapAtMpp, &g_settings.upperCaseOnly,
                           &g_settings.sendFfAtEndOfJob, &g_settings.eightLpi, &g_settings.condensed};
    return fields[i];
}

// Gives the live settings array, not a copy, so Ok can write through it. Kinds 0 and 1 hold whole
// characters and lines, kind 2 tenths of an inch.
int32_t* MarginsOf(int kind) {
    if (kind == 0) return g_settings.marginsCharsDefault;
    if (kind == 1) return g_settings.marginsCharsMono;
    return g_settings.marginsMeasure;
}

std::string ItemText(HWND dlg, int id) {
    char text[128] = "";
    GetDlgItemTextA(dlg, id, text, sizeof text);
    return text;
}

void Show(HWND dlg, int id, bool on) { ShowWindow(GetDlgItem(dlg, id), on ? SW_SHOW : SW_HIDE); }
void Enable(HWND dlg, int id, bool on) { EnableWindow(GetDlgItem(dlg, id), on); }

LOGFONTA* PrinterFont() { return reinterpret_cast<LOGFONTA*>(g_session->printerFont); }

// A negative stored length counts as empty. The length decides how many bytes are taken, so no
// terminator is needed.
std::string StoredForm(const uint8_t* bytes, int length, int hex) {
    std::string raw(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length < 0 ? 0 : length));
    return hex ? PRT_TextToHex(raw) : raw;
}

// Runs at start, after a change of kind and after a font choice. It reloads the margin boxes from
// storage, so figures typed for one kind are not carried over to another, which may use a
// different unit.
void ShowFontKind(HWND dlg) {
    const int kind = gPref.kind;
    Enable(dlg, 1003, kind != 0);
    for (int id : {1020, 1021, 1022, 1023, 1029}) Enable(dlg, id, kind == 0);
    for (int id : {1033, 1034}) Show(dlg, id, kind == 0);
    for (int id : {1024, 1025, 1027, 1028}) Show(dlg, id, kind != 0);
    if (kind != 0) {
        SetDlgItemTextA(dlg, 1024, PrinterFont()->lfFaceName);
        std::string size;
        if (kind == 1 && g_settings.adjustFontToPage) {
            size = PRT_String(6104);
        } else {
            uint32_t points = g_settings.fontPointSize;
            // Without a stored point size it is worked out from the height in device units: a
            // height of -50 at 300 dots per inch gives 72 * 50 / 300 = 12. Without a printer
            // context the size stays 0.
            if (!points && g_settings.fontHeight) {
                HDC dc = PRT_OpenPrintJob(0);
                int perInch = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
                if (!PRT_JobIsOpen()) PRT_ClosePrintJob(0);
                if (perInch > 0) points = static_cast<uint32_t>(std::abs(72 * -g_settings.fontHeight / perInch));
            }
            size = std::to_string(points);
        }
        SetDlgItemTextA(dlg, 1025, size.c_str());
    }
    int32_t m[4];
    // Works on a copy, so the page format's margins can replace the stored ones on screen; they
    // reach g_settings only through OK.
    std::memcpy(m, MarginsOf(kind), sizeof m);
    // Once a print buffer set the page format up, the character margins in
    // force are the format's, which the host's controls may have moved.
    if (kind != 2 && g_pageFormat.active) {
        const PRT_PAGEFORMAT& f = g_pageFormat;
        m[0] = f.left;
        m[1] = f.top;
        m[2] = f.right;
        m[3] = f.bottom;
    }
    for (int i = 0; i < 4; ++i) {
        std::string text = kind == 2 ? PRT_FormatMeasure(m[i], gPref.metric) : std::to_string(m[i]);
        SetDlgItemTextA(dlg, kMarginIds[i], text.c_str());
    }
    SetDlgItemTextA(dlg, 1014, PRT_String(kind != 2 ? 940 : gPref.metric ? 941 : 942).c_str());
}

int Warn(HWND dlg, UINT id, int value) {
    char text[160];
    // The message text is itself the format, so its string resource must take exactly this one
    // integer.
    std::snprintf(text, sizeof text, PRT_String(id).c_str(), value);
    return MessageBoxA(dlg, text, g_title, MB_OK | MB_ICONEXCLAMATION);
}

// A number box below its minimum: told, reset to the stored value, focused.
bool BelowMinimum(HWND dlg, int id, int minimum, UINT message, int stored) {
    BOOL ok = FALSE;
    // Read as unsigned: an empty box or a minus sign leaves ok FALSE and is refused just like a
    // number that is too small.
    int value = static_cast<int>(GetDlgItemInt(dlg, id, &ok, FALSE));
    if (ok && value >= minimum) return false;
    Warn(dlg, message, minimum);
    SetDlgItemInt(dlg, id, static_cast<UINT>(stored), FALSE);
    SetFocus(GetDlgItem(dlg, id));
    return true;
}

// The header and trailer edits: the file keeps at most 15 bytes, so a
// longer entry is refused rather than cut at the next load.
bool TooLong(HWND dlg, int id) {
    std::string text = ItemText(dlg, id);
    // The limit is on bytes, not characters: 30 hex digits make 15 bytes and pass, 32 make 16 and
    // are refused.
    size_t bytes = gPref.inHex ? PRT_HexToText(text).size() : text.size();
    if (bytes <= PRT_TRANSPARENT_MAX) return false;
    Warn(dlg, 6103, PRT_TRANSPARENT_MAX);
    SetFocus(GetDlgItem(dlg, id));
    SendDlgItemMessageA(dlg, id, EM_SETSEL, 0, -1);
    return true;
}

void StoreTransparent(HWND dlg, int id, uint8_t* field, int16_t* length) {
    std::string text = ItemText(dlg, id);
    // Compared in the form the box shows, so an equal entry leaves both the stored bytes and the
    // changed flag alone.
    if (text == StoredForm(field, *length, gPref.inHex)) return;
    std::string bytes = gPref.inHex ? PRT_HexToText(text) : text;
    std::memset(field, 0, 16);
    std::memcpy(field, bytes.data(), bytes.size());
    *length = static_cast<int16_t>(bytes.size());
    gPref.changed = 1;
}

// Compares before storing, so an equal value does not set changed.
template <typename T> void Take(T& field, long value) {
    if (static_cast<long>(field) == value) return;
    field = static_cast<T>(value);
    gPref.changed = 1;
}

bool Ok(HWND dlg) {
    // The refusals all come before the first write to g_settings, so a rejected entry leaves the
    // settings as they were and the dialog open.
    if (BelowMinimum(dlg, 1008, kMinMpp, 6100, g_settings.maxPresPos)) return false;
    if (BelowMinimum(dlg, 1009, kMinMpl, 6101, g_settings.maxPresLine)) return false;
    if (BelowMinimum(dlg, 1026, kMinTimeout, 6102, g_settings.timeout)) return false;
    if (gPref.kind == 0 && (TooLong(dlg, 1020) || TooLong(dlg, 1021))) return false;
    if (gPref.kind != g_settings.fontKind) {
        g_settings.fontKind = static_cast<int16_t>(gPref.kind);
        gPref.changed = 1;
        PRT_SetupCodePage();
    }
    // Only the array of the chosen kind is written; the other two keep their margins. Text that is
    // no number reads as 0.
    int32_t* m = MarginsOf(gPref.kind);
    for (int i = 0; i < 4; ++i) {
        std::string text = ItemText(dlg, kMarginIds[i]);
        long value = gPref.kind == 2 ? PRT_ReadMeasure(text.c_str(), gPref.metric) : std::strtol(text.c_str(), nullptr, 10);
        Take(m[i], value);
    }
    // Boxes hidden for the current kind are read as well. Hiding does not clear them, so their
    // settings survive.
    for (int i = 0; i < 6; ++i) Take(*CheckField(i), IsDlgButtonChecked(dlg, kCheckIds[i]) == BST_CHECKED);
    Take(g_settings.maxPresPos, static_cast<long>(GetDlgItemInt(dlg, 1008, nullptr, FALSE)));
    Take(g_settings.maxPresLine, static_cast<long>(GetDlgItemInt(dlg, 1009, nullptr, FALSE)));
    Take(g_settings.timeout, static_cast<long>(GetDlgItemInt(dlg, 1026, nullptr, FALSE)));
    Take(g_settings.newLine, gPref.newLine);
    Take(g_settings.onPrintError, gPref.onError);
    StoreTransparent(dlg, 1020, g_settings.header, &g_settings.headerLength);
    StoreTransparent(dlg, 1021, g_settings.trailer, &g_settings.trailerLength);
    Take(g_settings.inputInHex, gPref.inHex);
    PRT_CopyPageFormat();
    if (gPref.changed) g_session->modified = 1;
    // Done even when changed is 0, since a font picked through SelectFont is already stored and
    // need not have set that flag.
    PRT_ClosePrintJob(1);
    PRT_DeletePageFonts();
    return true;
}

void Init(HWND dlg) {
    CheckRadioButton(dlg, 1000, 1002, 1000 + gPref.kind);
    CheckRadioButton(dlg, 1004, 1007, 1004 + gPref.newLine);
    CheckRadioButton(dlg, 1030, 1032, 1030 + gPref.onError);
    for (int i = 0; i < 6; ++i) CheckDlgButton(dlg, kCheckIds[i], *CheckField(i) ? BST_CHECKED : BST_UNCHECKED);
    const struct { int id, value, top; } boxes[] = {
        {1008, g_settings.maxPresPos, 256}, {1009, g_settings.maxPresLine, 200}, {1026, g_settings.timeout, 600}};
    for (const auto& b : boxes) {
        SendDlgItemMessageA(dlg, b.id, NBM_SETRANGE, 1, MAKELPARAM(1, b.top));
        SetDlgItemInt(dlg, b.id, static_cast<UINT>(b.value), FALSE);
    }
    // Room for the hex form, two digits for each of 15 bytes.
    for (int id : {1020, 1021}) SendDlgItemMessageA(dlg, id, EM_LIMITTEXT, 2 * PRT_TRANSPARENT_MAX, 0);
    SetDlgItemTextA(dlg, 1020, StoredForm(g_settings.header, g_settings.headerLength, gPref.inHex).c_str());
    SetDlgItemTextA(dlg, 1021, StoredForm(g_settings.trailer, g_settings.trailerLength, gPref.inHex).c_str());
    CheckDlgButton(dlg, 1029, gPref.inHex ? BST_CHECKED : BST_UNCHECKED);
    // Comes last because it enables or hides controls by kind and fills in the margins and the
    // font lines.
    ShowFontKind(dlg);
}

void SelectFont(HWND dlg) {
    LOGFONTA font = *PrinterFont();
    const DWORD fixedOnly = gPref.kind != 2 ? CF_FIXEDPITCHONLY : 0;
    int points = PRT_ChooseFont(&font, dlg, fixedOnly, gPref.kind, static_cast<int>(g_settings.adjustFontToPage));
    // Negative means that no font was chosen, and the stored one stays. Zero means the size is to
    // be fitted to the page.
    if (points < 0) return;
    std::memcpy(g_session->printerFont, &font, sizeof font);
    g_settings.fontPointSize = static_cast<uint32_t>(points);
    g_settings.fontHeight = font.lfHeight;
    g_settings.fontWeight = static_cast<uint32_t>(font.lfWeight);
    const uint32_t fitting = points == 0;
    // The stored flag is brought to 0 or 1 before comparing, so another nonzero value does not
    // look like a change. Only kind 1 may alter the flag itself.
    if (fitting != (g_settings.adjustFontToPage != 0)) {
        g_session->modified = 1;
        if (gPref.kind == 1) {
            g_settings.adjustFontToPage = fitting;
            gPref.changed = 1;
        }
    }
    ShowFontKind(dlg);
}

INT_PTR CALLBACK PrefDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        Init(dlg);
        return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    const int id = LOWORD(wParam);
    if (id >= 1000 && id <= 1002) {
        CheckRadioButton(dlg, 1000, 1002, id);
        gPref.kind = id - 1000;
        ShowFontKind(dlg);
    } else if (id >= 1004 && id <= 1007) {
        CheckRadioButton(dlg, 1004, 1007, id);
        gPref.newLine = id - 1004;
    } else if (id >= 1030 && id <= 1032) {
        CheckRadioButton(dlg, 1030, 1032, id);
        gPref.onError = id - 1030;
    } else if (id == 1003) {
        SelectFont(dlg);
    } else if (id == 1029) {
        // The edits are converted under the old mode before inHex flips; the other way round they
        // would be decoded wrongly. "AB" becomes "4142" and back.
        for (int edit : {1020, 1021}) {
            std::string text = ItemText(dlg, edit);
            SetDlgItemTextA(dlg, edit, (gPref.inHex ? PRT_HexToText(text) : PRT_TextToHex(text)).c_str());
        }
        gPref.inHex = !gPref.inHex;
        CheckDlgButton(dlg, 1029, gPref.inHex ? BST_CHECKED : BST_UNCHECKED);
    } else if (id == 117) {
        g_main.helpUsed = 1;
        WinHelpA(dlg, PRT_String(IDS_HELPFILE).c_str(), HELP_CONTEXT, 2);
    } else if (id == IDCANCEL) {
        EndDialog(dlg, 0);
    } else if (id == IDOK) {
        if (Ok(dlg)) EndDialog(dlg, 1);
    }
    return TRUE;
}

}  // namespace

std::string PRT_TextToHex(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Taken as unsigned because a byte above 127 in a signed char would give a negative index into
    // digits.
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string PRT_HexToText(const std::string& hex) {
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return 0;
    };
    std::string out;
    // Pairs are taken blindly, without skipping separators: "0D 0A" splits into "0D", " 0" and a
    // dropped "A", giving the bytes 13 and 0.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1]));
    return out;
}

std::string PRT_FormatMeasure(int32_t tenths, int metric) {
    char text[32];
    if (metric) {
        std::snprintf(text, sizeof text, "%.1f", tenths * 2.54);
    } else {
        // The sign is written apart because -5 / 10 is 0 and would lose it; -5 comes out as
        // "-0.5".
        std::snprintf(text, sizeof text, "%s%d.%d", tenths < 0 ? "-" : "", std::abs(tenths) / 10, std::abs(tenths) % 10);
    }
    return text;
}

// Undoes PRT_FormatMeasure: 12 tenths show as "30.5" mm, and 30.5 / 2.54 = 12.008 rounds back to
// 12. Text without a number gives 0.
int32_t PRT_ReadMeasure(const char* text, int metric) {
    double value = std::strtod(text, nullptr);
    if (!std::isfinite(value)) return 0;
    if (metric) value /= 2.54;
    else value *= 10;
    // Limited before rounding, so that a huge entry cannot overflow the 32-bit result.
    if (value > 1e6) value = 1e6;
    if (value < -1e6) value = -1e6;
    return static_cast<int32_t>(std::lround(value));
}

// Stored choices outside their range fall back to 0, so each group starts with an existing button
// selected. Returns 1 after OK and 0 after Cancel.
int PRT_PrefDialog(HWND owner) {
    gPref = {};
    // Windows keeps 0 here for metric and 1 for inches; a missing entry counts as inches.
    gPref.metric = GetProfileIntA("intl", "iMeasure", 1) == 0;
    gPref.kind = g_settings.fontKind >= 0 && g_settings.fontKind <= 2 ? g_settings.fontKind : 0;
    gPref.newLine = g_settings.newLine >= 0 && g_settings.newLine <= 3 ? g_settings.newLine : 0;
    gPref.onError = g_settings.onPrintError >= 0 && g_settings.onPrintError <= 2 ? g_settings.onPrintError : 0;
    gPref.inHex = g_settings.inputInHex != 0;
    return static_cast<int>(DialogBoxParamA(g_instance, "PREFDIALOG", owner, PrefDlgProc, 0));
}
