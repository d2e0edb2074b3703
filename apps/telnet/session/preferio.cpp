// The option word, the emulation table and the built-in defaults.
#include "porting.h"
#include "preferio.h"
#include "tnhost.h"
#include "tnsession.h"
#include "tnstrings.h"

#include <platform/strings.h>

#include <cstring>

namespace {

// One separate bit per emulation, indexed by emulation number. The bits do not follow the numbers:
// index 0 has 0x800 and index 14 has 0x1, so a mask must be looked up and cannot be shifted into
// place.
constexpr DWORD kEmulationMasks[EMU_COUNT] = {
    0x800, 0x1000, 0x2000, 0x4000, 0x4, 0x8, 0x10, 0x40, 0x20, 0x2, 0x80, 0x100, 0x200, 0x400, 0x1,
};

HWND SessionButtonPad() {
    TNSESSION* session = TN_GetSession();
    return session ? session->buttonPad : nullptr;
}

}  // namespace

int PREFERIO_IsButtonPadShown() { return TN_Host().BPButtonPadIsFlag(SessionButtonPad(), 2) == 1 ? 1 : 0; }

// All the bits asked for must be set, so two bits with just one of them set give 0. The button
// pad's state is held by its window and not by the option word; when its bit is among those asked,
// it alone decides the answer.
int PREFERIO_TestOption(DWORD bits) {
    if (bits & TNOPT_BUTTONPAD) return PREFERIO_IsButtonPadShown();
    return (PORTING_Record().options & bits) == bits ? 1 : 0;
}

// Marks the settings modified even when the bits were already set.
void PREFERIO_SetOption(DWORD bits) { PORTING_Record().options |= bits | TNOPT_MODIFIED; }

// Clearing a bit counts as a change and sets the modified mark, unless that mark is itself among
// the bits to clear; otherwise it could not be removed here.
void PREFERIO_ClearOption(DWORD bits) {
    DWORD& options = PORTING_Record().options;
    options &= ~bits;
    if (!(bits & TNOPT_MODIFIED)) options |= TNOPT_MODIFIED;
}

DWORD PREFERIO_GetEmulationMask(int index) {
    return index >= 0 && index < EMU_COUNT ? kEmulationMasks[index] : 0;
}

DWORD PREFERIO_CurrentEmulationMask() { return PORTING_EmulationMaskCopy(); }

// The names lie in the string table in order of emulation number. Returns the length of the name,
// or 0 with an empty buffer for a number out of range.
int PREFERIO_LoadEmulationName(HWND, int index, char* buffer, int size) {
    if (index < 0 || index >= EMU_COUNT) {
        if (size > 0) *buffer = '\0';
        return 0;
    }
    return PREFERIO_LoadAppString(TNSTR_EMULATION_FIRST + static_cast<UINT>(index), buffer, size);
}

int PREFERIO_GetEmulationName(HWND window, char* buffer, int size) {
    return PREFERIO_LoadEmulationName(window, PORTING_Record().emulation, buffer, size);
}

// The comparison is exact, including case. Callers must check for -1 before passing the result to
// PREFERIO_SetEmulationDirect, which would keep it as 255 with mask 0.
int PREFERIO_FindEmulation(const char* name) {
    char text[80];
    for (int i = 0; i < EMU_COUNT; ++i) {
        if (PREFERIO_LoadEmulationName(nullptr, i, text, sizeof text) && std::strcmp(text, name) == 0) return i;
    }
    return -1;
}

// Sets the number and both masks together, without the modified mark.
void PREFERIO_SetEmulationDirect(int index) {
    TNSETTINGS& r = PORTING_Record();
    r.emulation = static_cast<BYTE>(index);
    r.emulationMask = PREFERIO_GetEmulationMask(index);
    PORTING_EmulationMaskCopy() = r.emulationMask;
}

void PREFERIO_SetSerialDefaults(TNSERIALBLOCK* serial, TNDIALBLOCK* dial) {
    serial->port = 1;
    serial->speed = 96;
    serial->parity = 'N';
    serial->dataBits = 8;
    serial->stopBits = 0;
    serial->answerMode = 0;
    serial->flags = TNSERIAL_DTR;
    serial->rxBufK = 4;
    serial->txBufK = 1;
    std::memset(dial->number, 0, sizeof dial->number);
    dial->timeoutTenths = 600;
    dial->redials = 3;
}

// Writes straight into the store, so no single default counts as a user's change.
void PREFERIO_SetDefaults() {
    TNSETTINGS& r = PORTING_Record();
    TNSETTINGS_EXTRA& x = PORTING_Extra();
    std::memset(r.configFile, 0, sizeof r.configFile);
    std::memset(r.host, 0, sizeof r.host);
    r.port = 23;
    r.bufferLines = 24;
    // Replaces the whole option word, so an earlier modified mark survives only if the default
    // word contains it.
    r.options = TNOPT_DEFAULT;
    // Goes through the helper so that both masks match the default emulation.
    PREFERIO_SetEmulationDirect(EMU_VT320);
    r.cursor = 0;
    r.screenRows = 24;
    r.scrollMode = 1;
    r.scrollBars = 68;
    r.pasteSpeed = 1000;
    TN_Host().TNFONT_GetDefaultFont(&r.font);
    std::memset(r.terminalReply, 0, sizeof r.terminalReply);
    r.reserved15 = 0;
    std::memset(r.profileName, 0, sizeof r.profileName);
    std::memset(r.user, 0, sizeof r.user);
    std::memset(r.password, 0, sizeof r.password);
    x.attrSpace = 1;
    x.printerRange = 1;
    x.printerFormFeed = 0;
    // Clears the tail of the field before the short text goes in, which keeps records with equal
    // settings equal byte for byte.
    std::memset(r.printerTabs, 0, sizeof r.printerTabs);
    std::strcpy(r.printerTabs, "8");
    x.selectionMode = 0;
    x.saveRestoreClean = 0;
    std::memset(r.printer, 0, sizeof r.printer);
    r.adjustFont = 1;
    r.country = 0;
    x.passThrough = 0;
    r.historySize = 100;
    std::memset(r.historyDir, 0, sizeof r.historyDir);
    std::memset(r.historyFile, 0, sizeof r.historyFile);
    r.copyPasteFlags = 0;
    r.tab2Blank = 4;
    r.blank2Tab = 4;
    r.connectionType = 1;
    r.backspaceMode = 0;
    r.keypadMode = 1;
    r.cursorMode = 1;
    x.printerTimeout = 10;
    r.hostXferAvailable = 1;
    r.ansiBlackBackground = 1;
    r.waitForCall = 0;
    r.topStatusLine = 2;
    r.botStatusLine = 2;
    x.defaultPrinterFont = 1;
    r.txBufferSize = 512;
    r.rxBufferSize = 2048;
    std::memset(r.answerBack, 0, sizeof r.answerBack);
    r.matchFontToGraphics = 1;
    x.linesPerPage = 66;
    x.vtWithColors = 1;
    x.reservedFont = 0;
    r.keyboardType = 0;
    r.standard80132 = 1;
    r.recorderMode = 2;
    r.debugMode = 0;
    r.use8BitKeyboard = 0;
    std::memset(x.countryAlias, 0, sizeof x.countryAlias);
    x.vtFull8Bit = 0;
    r.softKeyGroup = 2;
    std::memset(r.countryAliasRead, 0, sizeof r.countryAliasRead);
    x.ignoreKeyboardLock = 0;
    r.rloginEnabled = 1;
    r.telnetEnabled = 1;
    r.serialEnabled = 1;
    r.tekCharSize = 0;
    r.tekScreenSize = 0;
    std::memset(r.sessionTitle, 0, sizeof r.sessionTitle);
    x.useLinesInPage = 1;
    r.paperSize = 0;
    r.orientation = -1;
    r.blinkingCursor = 1;
    TN_Host().TNCOLORS_ResetTables();
    // Drops the texts kept from a previously read profile, which would otherwise outlive the
    // settings they came with.
    PORTING_ProfileTexts() = TNPROFILETEXTS{};
    PREFERIO_SetSerialDefaults(&r.serial, &r.dial);
    r.serialParamsSet = 0;
}
