// "Asynchronous Communications Settings": the serial block (setting 101)
// and the dialling block (setting 102), or a profile's copies of them.
#include "serialdlg.h"

#include "dlgres.h"
#include "dlgutil.h"
#include "preferio.h"
#include "ptrsdefs.h"

#include <platform/win32.h>
#include <tvdiag.h>
#include <tvmodem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the serial settings dialog and moves its values between controls, settings, profiles and
// the modem library's defaults. PREFSRL_DoCommand chooses the way in: stored settings, library
// defaults, or port detection. PREFSRL_DoAsyncSettings then puts a SerialRun on its stack and
// hands it to the dialog, where Show fills the controls once and Store reads them back on OK or
// before a change to all profiles. Speeds are kept in hundreds of bits per second and timeouts in
// tenths of a second, so both are converted on each way through the controls.
constexpr int kPortCount = 140;

// State of one dialog run, reached through the dialog's user data. In mode 0 `serial` and `dial`
// point into this same struct, so it must not be copied or moved while the dialog is open; in
// other modes they point to the caller's blocks, which are changed in place. `result` starts at 0
// and becomes IDOK with the first changed field.
struct SerialRun {
    int mode;
    TNSERIALBLOCK* serial;  // the blocks the dialog edits (settings copies in mode 0)
    TNDIALBLOCK* dial;
    TNSERIALBLOCK settingsSerial;
    TNDIALBLOCK settingsDial;
    char rememberedNumber[sizeof(TNDIALBLOCK::number)];
    int result;
};

// Null until WM_INITDIALOG has stored the pointer; the dialog procedure tests for this, since
// messages can arrive earlier.
SerialRun* Run(HWND dialog) { return reinterpret_cast<SerialRun*>(::GetWindowLongPtrA(dialog, DWLP_USER)); }

// `last` is included. The string ids must be consecutive and in the order of the stored values,
// because stop bits and flow control are saved as list positions.
void FillList(HWND dialog, int id, UINT first, UINT last) {
    for (UINT s = first; s <= last; ++s) {
        const std::string text = DLG_String(s);
        ::SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

void Select(HWND dialog, int id, int index) { ::SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

// The selected entry's text read as a number; -1 without a selection.
long SelectedNumber(HWND dialog, int id) {
    const int sel = DLG_ComboSelection(dialog, id);
    if (sel < 0) return -1;
    return std::strtol(DLG_ComboItemText(dialog, id, sel).c_str(), nullptr, 10);
}

// A speed that is not in the list clears the selection. SelectedNumber then gives -1 and Store
// leaves the field alone, so an unusual speed survives OK.
void SelectSpeed(HWND dialog, unsigned long bitsPerSecond) {
    char text[16];
    std::snprintf(text, sizeof text, "%lu", bitsPerSecond);
    if (DLG_ComboSelectText(dialog, IDC_SRL_BAUD, text) < 0) Select(dialog, IDC_SRL_BAUD, -1);
}

void Show(HWND dialog, const TNSERIALBLOCK& s, const TNDIALBLOCK& d) {
    // List positions start at 0 and ports at 1, so port 3 is entry 2. A port outside 1 to 140
    // shows as no selection, and Store then keeps the stored number.
    Select(dialog, IDC_SRL_PORT, s.port >= 1 && s.port <= kPortCount ? s.port - 1 : -1);
    // The field holds hundreds: 96 is looked up as "9600".
    SelectSpeed(dialog, static_cast<unsigned long>(s.speed) * 100);
    char bits[8];
    std::snprintf(bits, sizeof bits, "%u", static_cast<unsigned>(s.dataBits));
    if (DLG_ComboSelectText(dialog, IDC_SRL_DATA, bits) < 0) DLG_ComboSelectText(dialog, IDC_SRL_DATA, "8");
    Select(dialog, IDC_SRL_STOP, s.stopBits >= 0 && s.stopBits <= 2 ? s.stopBits : 0);
    Select(dialog, IDC_SRL_FLOW, s.flowControl >= 0 && s.flowControl <= 2 ? s.flowControl : 0);
    int parity = 0;
    const int count = static_cast<int>(::SendDlgItemMessageA(dialog, IDC_SRL_PARITY, CB_GETCOUNT, 0, 0));
    // Parity is stored as the first character of the list text, so the entries need different
    // first characters. Without a match the first entry is selected.
    for (int i = 0; i < count; ++i) {
        const std::string text = DLG_ComboItemText(dialog, IDC_SRL_PARITY, i);
        if (!text.empty() && text[0] == s.parity) {
            parity = i;
            break;
        }
    }
    Select(dialog, IDC_SRL_PARITY, parity);
    DLG_Check(dialog, IDC_SRL_PARITYCHECK, (s.flags & TNSERIAL_PARITYCHECK) != 0);
    DLG_Check(dialog, IDC_SRL_DTR, (s.flags & TNSERIAL_DTR) != 0);
    DLG_Check(dialog, IDC_SRL_CALLBACK, s.answerMode == 2);
    DLG_SetNumber(dialog, IDC_SRL_RETRIES, d.redials);
    DLG_SetNumber(dialog, IDC_SRL_TIMEOUT, d.timeoutTenths / 10);
    // Zero is below the control's range of 1 to 32, so 4 is shown instead; OK then stores the 4
    // and reports a change.
    DLG_SetNumber(dialog, IDC_SRL_RXBUF, s.rxBufK ? s.rxBufK : 4);
    const bool pulse = (d.flags & TNDIAL_PULSE) != 0;
    DLG_Check(dialog, IDC_SRL_PULSE, pulse);
    DLG_Check(dialog, IDC_SRL_TONE, !pulse);
}

template <typename T, typename V>
void Take(T& field, V value, int& result) {
    // Converting before comparing keeps a mere difference in type from counting as a change.
    // `result` is only ever set to IDOK, so a later unchanged field cannot undo an earlier change.
    const T v = static_cast<T>(value);
    if (field != v) {
        field = v;
        result = IDOK;
    }
}

// Reads the controls into the blocks; IDOK in `result` for every change.
void Store(HWND dialog, TNSERIALBLOCK& s, TNDIALBLOCK& d, int& result) {
    const int port = DLG_ComboSelection(dialog, IDC_SRL_PORT);
    // Missing selections and unreadable numbers skip the field, which keeps its old value.
    if (port >= 0) Take(s.port, port + 1, result);
    const long speed = SelectedNumber(dialog, IDC_SRL_BAUD);
    // "115200" becomes 1152. Text that does not begin with a number reads as 0 and is skipped like
    // a missing selection.
    if (speed > 0) Take(s.speed, speed / 100, result);
    const int flow = DLG_ComboSelection(dialog, IDC_SRL_FLOW);
    if (flow >= 0) Take(s.flowControl, flow, result);
    const int stop = DLG_ComboSelection(dialog, IDC_SRL_STOP);
    if (stop >= 0) Take(s.stopBits, stop, result);
    const long bits = SelectedNumber(dialog, IDC_SRL_DATA);
    if (bits > 0) Take(s.dataBits, bits, result);
    const std::string parity = DLG_ComboItemText(dialog, IDC_SRL_PARITY, DLG_ComboSelection(dialog, IDC_SRL_PARITY));
    if (!parity.empty()) Take(s.parity, parity[0], result);
    // Builds the whole flag word with one bit changed and passes it through Take, so other bits
    // stay and an unchanged box reports nothing.
    auto flag = [&](WORD& word, WORD bit, bool on) {
        Take(word, on ? (word | bit) : (word & ~bit), result);
    };
    flag(s.flags, TNSERIAL_PARITYCHECK, DLG_IsChecked(dialog, IDC_SRL_PARITYCHECK));
    flag(s.flags, TNSERIAL_DTR, DLG_IsChecked(dialog, IDC_SRL_DTR));
    // The box knows two states only: any stored mode other than 2 becomes 0 on OK.
    Take(s.answerMode, DLG_IsChecked(dialog, IDC_SRL_CALLBACK) ? 2 : 0, result);
    bool ok = false;
    const long rx = DLG_GetNumber(dialog, IDC_SRL_RXBUF, &ok);
    if (ok) Take(s.rxBufK, rx, result);
    const long timeout = DLG_GetNumber(dialog, IDC_SRL_TIMEOUT, &ok);
    if (ok) Take(d.timeoutTenths, timeout * 10, result);
    const long retries = DLG_GetNumber(dialog, IDC_SRL_RETRIES, &ok);
    if (ok) Take(d.redials, retries, result);
    flag(d.flags, TNDIAL_PULSE, DLG_IsChecked(dialog, IDC_SRL_PULSE));
}

// Store as OK does: in mode 0 into freshly read settings, written back with
// the number the dialling block had when the dialog opened.
void StoreRun(HWND dialog, SerialRun& run) {
    if (run.mode == 0) {
        // Reading again before Store means that fields without a control carry what the settings
        // hold now, not what they held when the dialog opened. Only the dialling number is put
        // back from the opening copy.
        PORTING_GetSetting(TNSET_SERIALBLOCK, run.serial);
        PORTING_GetSetting(TNSET_DIALBLOCK, run.dial);
    }
    Store(dialog, *run.serial, *run.dial, run.result);
    if (run.mode == 0) {
        std::memcpy(run.dial->number, run.rememberedNumber, sizeof run.dial->number);
        PORTING_SetSetting(TNSET_SERIALBLOCK, run.serial);
        PORTING_SetSetting(TNSET_DIALBLOCK, run.dial);
    }
}

// The modem record must have been initialised for a port first. `buffer` always ends up
// terminated, and is empty when the library lacks the function, so callers can parse it without a
// check of their own; `size` has to be at least 1.
int ModemParam(void* modem, int parameter, char* buffer, int size) {
    buffer[0] = '\0';
    if (!gModem.TVModemGetCurModemParam) return 0;
    gModem.TVModemGetCurModemParam(modem, parameter, buffer, size);
    buffer[size - 1] = '\0';
    return static_cast<int>(std::strlen(buffer));
}

// The modem's highest speed (parameter 261) on `port`, 0 when it has none.
unsigned long ModemMaxSpeed(int port) {
    if (!gModem.TVModemInitModemStruct) return 0;
    std::vector<BYTE> modem(TVMODEM_RECORD_SIZE);
    gModem.TVModemInitModemStruct(port, modem.data(), port);
    char text[16];
    // Eleven bytes hold ten digits and the terminator, enough for any 32-bit number. Empty text
    // parses as 0, the value for no known limit.
    ModemParam(modem.data(), 261, text, 11);
    return std::strtoul(text, nullptr, 10);
}

// The parameter is a reference to the array, so `sizeof ports` covers all entries and not a
// pointer. They are zeroed first so that a port the library does not fill in reads as absent. True
// means the diagnosis was run, not that a port was found.
bool Diagnose(HWND window, TVDIAG_PORT (&ports)[TVDIAG_PORT_COUNT]) {
    std::memset(ports, 0, sizeof ports);
    if (!PTRSDEFS_BindSerialDiagnosis(window) || !gDiag.TVDiagnoseSerialPorts) return false;
    gDiag.TVDiagnoseSerialPorts(window, ports, 0);
    return true;
}

// Takes the first port that is present and reported a speed, and changes only the controls; the
// blocks follow when the dialog is stored. If no port reported a speed, the first one is selected,
// provided it is present.
void OnDetect(HWND dialog) {
    TVDIAG_PORT ports[TVDIAG_PORT_COUNT];
    if (!PTRSDEFS_BindModemLibrary(dialog) || !Diagnose(dialog, ports)) return;
    for (int i = 0; i < TVDIAG_PORT_COUNT; ++i) {
        if (!ports[i].Present || ports[i].Speed == 0) continue;
        Select(dialog, IDC_SRL_PORT, i);
        unsigned long speed = ports[i].Speed;
        const unsigned long max = ModemMaxSpeed(i + 1);
        // The modem's limit caps the measured speed: 115200 with a limit of 57600 selects "57600".
        // A limit of 0 means unknown and caps nothing.
        if (max != 0 && speed >= max) speed = max;
        char text[16];
        std::snprintf(text, sizeof text, "%lu", speed);
        DLG_ComboSelectText(dialog, IDC_SRL_BAUD, text);
        return;
    }
    if (ports[0].Present) Select(dialog, IDC_SRL_PORT, 0);
}

void OnModem(HWND dialog, SerialRun& run) {
    if (!PTRSDEFS_BindModemLibrary(dialog) || !gModem.TVModemInitModemStruct || !gModem.TVModemSelectModem) return;
    // Uses the port selected in the list, not the stored one, so a choice made since the dialog
    // opened already counts.
    const int port = DLG_ComboSelection(dialog, IDC_SRL_PORT) + 1;
    gModem.TVModemInitModemStruct(port, run.serial->modem, port);
    gModem.TVModemSelectModem(dialog, run.serial->modem);
}

void OnSetAll(HWND dialog, SerialRun& run) {
    const int port = DLG_ComboSelection(dialog, IDC_SRL_PORT) + 1;
    char text[256];
    // The string resource serves as the format and must contain exactly one integer conversion,
    // for the port.
    std::snprintf(text, sizeof text, DLG_String(IDS_SETALL_ASK).c_str(), port);
    if (::MessageBoxA(dialog, text, DLG_String(IDS_TELNET_CAPS).c_str(), MB_OKCANCEL | MB_DEFBUTTON2) != IDOK) return;
    // The controls are stored first, because the profiles are written from the blocks. A later
    // Cancel does not take this back.
    StoreRun(dialog, run);
    PREFSRL_SetAllProfiles(dialog, port, run.serial, run.dial);
}

INT_PTR CALLBACK SerialDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        SerialRun& run = *reinterpret_cast<SerialRun*>(lParam);
        const std::string com = DLG_String(IDS_COM);
        for (int i = 1; i <= kPortCount; ++i) {
            const std::string entry = com + std::to_string(i) + ":";
            ::SendDlgItemMessageA(dialog, IDC_SRL_PORT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
        }
        // The lists must be full before Show runs, since it selects entries by position and by
        // text.
        FillList(dialog, IDC_SRL_BAUD, IDS_BAUD_FIRST, IDS_BAUD_LAST);
        FillList(dialog, IDC_SRL_DATA, IDS_DATABITS_FIRST, IDS_DATABITS_LAST);
        FillList(dialog, IDC_SRL_STOP, IDS_STOPBITS_FIRST, IDS_STOPBITS_LAST);
        FillList(dialog, IDC_SRL_FLOW, IDS_FLOW_FIRST, IDS_FLOW_LAST);
        FillList(dialog, IDC_SRL_PARITY, IDS_PARITY_FIRST, IDS_PARITY_LAST);
        DLG_SetNumberRange(dialog, IDC_SRL_RETRIES, 1, 99);
        DLG_SetNumberRange(dialog, IDC_SRL_TIMEOUT, 1, 65535);
        DLG_SetNumberRange(dialog, IDC_SRL_RXBUF, 1, 32);
        Show(dialog, *run.serial, *run.dial);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    SerialRun* run = Run(dialog);
    if (!run) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        StoreRun(dialog, *run);
        ::EndDialog(dialog, run->mode == 2 ? IDOK : run->result);
        return TRUE;
    case IDCANCEL: ::EndDialog(dialog, 0); return TRUE;
    case IDC_SRL_HELP: DLG_Help(dialog, 10); return TRUE;
    case IDC_SRL_MODEM: OnModem(dialog, *run); return TRUE;
    case IDC_SRL_DETECT: OnDetect(dialog); return TRUE;
    case IDC_SRL_SETALL: OnSetAll(dialog, *run); return TRUE;
    default: return FALSE;
    }
}

// Takes over the values the library knows and leaves the rest of the block alone. Stop bits and
// flow control outside 0 to 2 become 0, as in Show. The three flag bits are cleared first so that
// a default of "off" also switches off a bit that was set.
void FromDefaults(const PREFSRL_DEFAULTS& r, TNSERIALBLOCK& s) {
    s.answerMode = r.answerMode == 2 ? 2 : 0;
    s.port = r.port;
    s.speed = r.speed;
    s.parity = r.parity;
    s.dataBits = r.dataBits;
    s.stopBits = r.stopBits >= 0 && r.stopBits <= 2 ? r.stopBits : 0;
    s.flowControl = r.flowControl >= 0 && r.flowControl <= 2 ? r.flowControl : 0;
    s.rxBufK = r.rxBufK;
    s.txBufK = r.txBufK;
    s.flags &= static_cast<WORD>(~(TNSERIAL_PARITYCHECK | TNSERIAL_DTR | TNSERIAL_RTS));
    if (r.parityCheck) s.flags |= TNSERIAL_PARITYCHECK;
    if (r.setDtr) s.flags |= TNSERIAL_DTR;
    if (r.setRts) s.flags |= TNSERIAL_RTS;
}

}  // namespace

int PREFSRL_DoAsyncSettings(HWND owner, int mode, TNSERIALBLOCK* serial, TNDIALBLOCK* dial) {
    SerialRun run{};
    // Without blocks of its own the dialog works on the settings.
    run.mode = serial && dial ? mode : 0;
    if (run.mode == 0) {
        PORTING_GetSetting(TNSET_SERIALBLOCK, &run.settingsSerial);
        PORTING_GetSetting(TNSET_DIALBLOCK, &run.settingsDial);
        std::memcpy(run.rememberedNumber, run.settingsDial.number, sizeof run.rememberedNumber);
        run.serial = &run.settingsSerial;
        run.dial = &run.settingsDial;
    } else {
        run.serial = serial;
        run.dial = dial;
    }
    // The dialog is modal, so `run` outlives it. IDOK comes back only for a change, or for any OK
    // in mode 2; a dialog that could not be created gives -1, which turns into 0 like Cancel.
    const INT_PTR r = ::DialogBoxParamA(DLG_Module(owner), MAKEINTRESOURCE(IDD_ASYNC_SETTINGS), owner, SerialDlgProc,
                                        reinterpret_cast<LPARAM>(&run));
    return r == IDOK ? IDOK : 0;
}

int PREFSRL_SetAllProfiles(HWND window, int port, const TNSERIALBLOCK* serial, const TNDIALBLOCK* dial) {
    if (!serial || !dial) return 0;
    char section[80];
    PREFERIO_LoadAppString(IDS_SERIAL_HOSTS, section, sizeof section);
    // The whole list of names, however long: a fixed buffer would silently
    // leave the profiles after it out.
    std::vector<char> names(4096);
    for (;;) {
        const DWORD n = PREFERIO_GetProfileString(section, nullptr, "", names.data(), static_cast<DWORD>(names.size()));
        // A result within two characters of the buffer size counts as cut off: 4094 in 4096
        // doubles the buffer to 8192 and reads again.
        if (n + 2 < names.size()) break;
        names.assign(names.size() * 2, '\0');
    }
    int changed = 0;
    // The names lie one after another, each with its terminator; an empty name ends the list, so
    // an empty list changes nothing.
    for (const char* p = names.data(); *p; p += std::strlen(p) + 1) {
        const std::string profileSection = std::string("#SERIAL#") + p;
        TNSERIALBLOCK s{};
        TNDIALBLOCK d{};
        PREFERIO_ReadSerialSettings(profileSection.c_str(), &s, &d);
        if (s.port != port) continue;
        // Starts from the profile's own dialling block and replaces three fields, so each profile
        // keeps its number. The serial block is written whole.
        TNDIALBLOCK keep = d;
        keep.timeoutTenths = dial->timeoutTenths;
        keep.flags = dial->flags;
        keep.redials = dial->redials;
        PREFERIO_WriteSerialSettings(window, profileSection.c_str(), serial, &keep);
        ++changed;
    }
    return changed;
}

int PREFSRL_LoadDefaultSerialParams(HWND owner) {
    if (!PTRSDEFS_BindModemLibrary(owner) || !gModem.MDM_GetDefaultSerialParams) return 0;
    PREFSRL_DEFAULTS r{};
    if (!gModem.MDM_GetDefaultSerialParams(&r, sizeof r)) return 0;
    TNSERIALBLOCK s{};
    // The current block is the base, because the defaults cover only part of it. TNSET_SERIALSET
    // is set afterwards, so PREFSRL_DoCommand goes straight to the dialog next time.
    PORTING_GetSetting(TNSET_SERIALBLOCK, &s);
    FromDefaults(r, s);
    PORTING_SetSetting(TNSET_SERIALBLOCK, &s);
    const DWORD one = 1;
    PORTING_SetSetting(TNSET_SERIALSET, &one);
    return 1;
}

// The reverse of FromDefaults: flag bits become separate 0 or 1 fields. Without a block or the
// library function nothing is saved, and the caller is not told.
void PREFSRL_SaveDefaultSerialParams(HWND owner, const TNSERIALBLOCK* serial) {
    if (!serial || !PTRSDEFS_BindModemLibrary(owner) || !gModem.MDM_SetDefaultSerialParams) return;
    PREFSRL_DEFAULTS r{};
    r.answerMode = serial->answerMode;
    r.port = serial->port;
    r.speed = serial->speed;
    r.parity = serial->parity;
    r.dataBits = static_cast<BYTE>(serial->dataBits);
    r.parityCheck = (serial->flags & TNSERIAL_PARITYCHECK) ? 1 : 0;
    r.stopBits = serial->stopBits;
    r.flowControl = serial->flowControl;
    r.rxBufK = serial->rxBufK;
    r.txBufK = serial->txBufK;
    r.setDtr = (serial->flags & TNSERIAL_DTR) ? 1 : 0;
    r.setRts = (serial->flags & TNSERIAL_RTS) ? 1 : 0;
    gModem.MDM_SetDefaultSerialParams(&r, sizeof r);
}

// Returns 0 if the user declines or the libraries cannot be used, and 1 once detection has run,
// even if the dialog is then cancelled. PREFSRL_DoCommand relies on this to avoid opening a second
// dialog.
int PREFSRL_DetectSerialPort(HWND owner) {
    if (::MessageBoxA(owner, DLG_String(IDS_ASK_DETECT).c_str(), DLG_String(IDS_TAB_ASYNC).c_str(), MB_YESNO) != IDYES)
        return 0;
    if (!PTRSDEFS_BindModemLibrary(owner) || !gModem.TVModemInitModemStruct || !gModem.TVModemSelectModem) return 0;
    TVDIAG_PORT ports[TVDIAG_PORT_COUNT];
    if (!Diagnose(owner, ports)) return 0;
    TNSERIALBLOCK s{};
    TNDIALBLOCK d{};
    PORTING_GetSetting(TNSET_SERIALBLOCK, &s);
    PORTING_GetSetting(TNSET_DIALBLOCK, &d);
    unsigned long detected = 0;
    bool answered = false;
    for (int i = 0; i < TVDIAG_PORT_COUNT; ++i) {
        if (ports[i].Present && ports[i].Speed) {
            s.port = static_cast<WORD>(i + 1);
            detected = ports[i].Speed;
            answered = true;
            break;
        }
    }
    gModem.TVModemInitModemStruct(s.port, s.modem, s.port);
    if (gModem.TVModemSelectModem(owner, s.modem)) {
        char text[16];
        ModemParam(s.modem, 261, text, 11);
        const unsigned long max = std::strtoul(text, nullptr, 10);
        // Detected 115200 with a limit of 57600 stores 576; 9600 with that limit goes to the other
        // branch and stores 96. With no limit known the detected speed counts, or 24, meaning
        // 2400, if no port answered. If there is a limit but no answer, the speed from the
        // settings stays.
        if (detected >= max) {
            s.speed = static_cast<WORD>(max ? max / 100 : answered ? detected / 100 : 24);
        } else if (answered) {
            s.speed = static_cast<WORD>(detected / 100);
        }
    }
    // Mode 2 makes any OK count, since the detected values already differ from the settings before
    // the user touches a control. The blocks are local, so Cancel drops them.
    if (PREFSRL_DoAsyncSettings(owner, 2, &s, &d) == IDOK) {
        PORTING_SetSetting(TNSET_SERIALBLOCK, &s);
        PORTING_SetSetting(TNSET_DIALBLOCK, &d);
        const DWORD one = 1;
        PORTING_SetSetting(TNSET_SERIALSET, &one);
    }
    return 1;
}

void PREFSRL_DoCommand(HWND frame) {
    // The order matters: library defaults are loaded only while no serial settings are marked as
    // set, so they cannot overwrite the user's own.
    if (PORTING_GetInt(TNSET_SERIALSET) || PREFSRL_LoadDefaultSerialParams(frame)) {
        PREFSRL_DoAsyncSettings(frame, 0, nullptr, nullptr);
        return;
    }
    if (PREFSRL_DetectSerialPort(frame)) return;
    // Reached when detection was declined or impossible. The settings are marked as set only after
    // a change, so an untouched dialog leads to the same question next time.
    if (PREFSRL_DoAsyncSettings(frame, 0, nullptr, nullptr) == IDOK) {
        const DWORD one = 1;
        PORTING_SetSetting(TNSET_SERIALSET, &one);
    }
}
