// Device attributes, status reports and user-defined keys of the common VT
// layer.
#include <cctype>
#include <cstdio>
#include <string>

#include "core/neighbours/keyboard.h"
#include "core/neighbours/printer.h"
#include "core/neighbours/session.h"
#include "vtemulator.h"

// Splits the text into marker, number and the byte after the number: for "?15" the marker is '?',
// the number 15 and the byte 0. Without a leading non-digit the marker is 0.
void CVTEmulator::DeviceReportSeq(BYTE final) {
    const BYTE* p = Params();
    BYTE marker = 0;
    if (*p && !std::isdigit(*p)) marker = *p++;
    int number = 0;
    p += CParamBuffer::ParseInt(p, &number, 0);
    DeviceReport(final, marker, *p, number);
}

void CVTEmulator::DeviceReport(BYTE final, BYTE marker, BYTE, int number) {
    if (final == 'c') {
        if (marker == 0 && number == 0) SendDeviceAttributes();
        return;
    }
    if (final != 'n') return;
    if (marker == 0 && number == 5) ReportStatusOk();
    if (marker == 0 && number == 6) ReportCursorPosition();
    if (marker == '?' && number == 15) ReportPrinterStatus();
}

void CVTEmulator::SendDeviceAttributes() { TN_SendText(VT_DeviceAttributesText(), 0); }

void CVTEmulator::ReportStatusOk() { TN_SendText("\033[0n", 0); }

void CVTEmulator::ReportCursorPosition() {
    int row = CursorRow() + 1;
    // In origin mode the row counts from the top margin: cursor row 9 with top 4 reports 10 - 4 =
    // 6.
    if (Modes(0) & MODE_DECOM) row -= Region()->top;
    const int column = std::min(CursorColumn() + 1, m_columns);
    char text[32];
    std::snprintf(text, sizeof text, "\033[%d;%dR", row, column);
    TN_SendText(text, 0);
}

void CVTEmulator::ReportPrinterStatus() {
    TN_SendText(m_pPrinter && m_pPrinter->IsOpen() ? "\033[?10n" : "\033[?13n", 0);
}

namespace {
int HexDigit(BYTE c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// The text has the form clear;lock|key/hex;key/hex. "0;1|17/4142" clears the old keys and gives
// key 17 the text "AB". The lock number is skipped. Malformed text ends the load, but keys defined
// before it stay.
void CVTEmulator::LoadUserDefinedKeys() {
    const BYTE* p = Params();
    int clear = 0;
    while (std::isdigit(*p)) clear = clear * 10 + (*p++ - '0');
    if (*p++ != ';') return;
    while (std::isdigit(*p)) ++p;
    if (*p++ != '|') return;
    // Clearing comes before the first definition, as it would otherwise wipe the new keys.
    if (clear != 1) KEYBOARD_ClearTermKeys();
    while (*p) {
        if (!std::isdigit(*p)) return;
        int key = 0;
        // A key number is at most a few digits; longer runs are not keys.
        while (std::isdigit(*p)) {
            if (key < 100000) key = key * 10 + (*p - '0');
            ++p;
        }
        if (*p++ != '/') return;
        std::string text;
        while (HexDigit(p[0]) >= 0) {
            // A hex digit without a partner is dropped: "414" gives just "A".
            if (HexDigit(p[1]) < 0) {
                ++p;
                break;
            }
            text.push_back(static_cast<char>(HexDigit(p[0]) * 16 + HexDigit(p[1])));
            p += 2;
        }
        if (*p == ';') ++p;
        // OnDefineKey takes the number by reference, so the test below sees the renumbered key.
        OnDefineKey(key);
        if (key >= 0) KEYBOARD_DefineUdk(key, text.c_str());
    }
}
