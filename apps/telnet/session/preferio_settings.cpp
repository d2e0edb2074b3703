// The main sections of the configuration file: which key holds which
// setting, in which form, with which default, and the stamp.
#include "porting.h"
#include "preferio.h"
#include "tnhost.h"
#include "tnsession.h"
#include "tnstrings.h"
#include "tvcode.h"
#include "tvpref.h"

#include <platform/profile.h>
#include <platform/strings.h>

#include <cstring>
#include <utility>

namespace {

// A null section stands for the application's own section. The PREFERIO_ helpers are handed the
// null as it is, while WriteToggle puts PORTING_GetAppName() in its place because
// TVPREF_WriteToggle is given the section outright.
constexpr const char* kMain = nullptr;
constexpr const char* kStatusLines = "StatusLines";
constexpr const char* kTektronix = "TektronixModes";
constexpr const char* kPrinter = "Printer Options";
constexpr const char* kHistory = "History";
constexpr const char* kCopyPaste = "CopyPaste";
constexpr const char* kConnection = "Connection";
constexpr const char* kHostTransfer = "Host initiated file transfer";
constexpr const char* kDoubleByte = "Double Byte";

// One row per plain number key. PREFERIO_ReadSettings reads the whole table, but
// PREFERIO_WriteSettings saves the keys it lists by name, so a new row needs its name there too
// before it is saved.
struct NumberKey {
    const char* section;
    // Number() searches by this name alone and ignores the section, so a name may stand in the
    // table only once. The spelling is also the one used in the file: changing it would make
    // existing files fall back to `absent`.
    const char* key;
    UINT id;
    int absent;
    bool written;
};

// Number keys that need nothing but their value; the others are read below.
constexpr NumberKey kNumberKeys[] = {
    {kMain, "Port", TNSET_PORT, 23, true},
    {kMain, "DebugMode", TNSET_DEBUGMODE, 0, true},
    {kMain, "ScreenRows", TNSET_SCREENROWS, 24, true},
    {kMain, "ScrollMode", TNSET_SCROLLMODE, 1, true},
    {kMain, "PasteSpeed", TNSET_PASTESPEED, 1000, false},
    {kMain, "ScrollBars", TNSET_SCROLLBARS, 68, true},
    {kMain, "KeyboardType", TNSET_KEYBOARDTYPE, 0, false},
    {kMain, "IgnoreKeyboardLock", TNSET_IGNOREKBLOCK, 0, true},
    {kMain, "SelectionMode", TNSET_SELECTIONMODE, 0, true},
    {kMain, "PasteMode", TNSET_PASTEMODE, 0, true},
    {kStatusLines, "TopStatusLine", TNSET_TOPSTATUS, 2, true},
    {kStatusLines, "BotStatusLine", TNSET_BOTSTATUS, 2, true},
    {kTektronix, "CharSize", TNSET_TEKCHARSIZE, 0, false},
    {kTektronix, "ScreenSize", TNSET_TEKSCREENSIZE, 0, false},
    {kPrinter, "PassThrough", TNSET_PASSTHROUGH, 0, true},
    {kPrinter, "UseLinesInPage", TNSET_USELINESINPAGE, 1, true},
    {kPrinter, "TimeOut", TNSET_PRINTERTIMEOUT, 10, true},
    {kPrinter, "DefaultPrinterFont", TNSET_DEFPRINTERFONT, 1, true},
    {kPrinter, "NumberLinesInPage", TNSET_LINESPERPAGE, 66, true},
    {kPrinter, "Range", TNSET_PRINTERRANGE, 1, true},
    {kPrinter, "FormFeed", TNSET_FORMFEED, 0, true},
    {kPrinter, "PaperSize", TNSET_PAPERSIZE, 0, true},
    {kPrinter, "Oriantation", TNSET_ORIENTATION, 0, true},
    {kHistory, "Size", TNSET_HISTORYSIZE, 100, true},
    {kCopyPaste, "Tab2Blank", TNSET_TAB2BLANK, 4, true},
    {kCopyPaste, "Blank2Tab", TNSET_BLANK2TAB, 4, true},
    {kCopyPaste, "Flags", TNSET_COPYPASTEFLAGS, 0, true},
    {kConnection, "Type", TNSET_CONNECTIONTYPE, 1, true},
    {kConnection, "TXBufferSize", TNSET_TXBUFFER, 512, true},
    {kConnection, "RXBufferSize", TNSET_RXBUFFER, 2048, true},
};

struct TextKey {
    const char* section;
    const char* key;
    UINT id;
    // When true, ReadText offers the value already in the record as the default, which leaves the
    // setting alone if the file lacks the key.
    bool keepWhenAbsent;  // else the absent key gives ""
    bool written;
};

constexpr TextKey kTextKeys[] = {
    {kMain, "Host", TNSET_HOST, true, true},
    {kMain, "ConnectionAlias", TNSET_PROFILENAME, true, true},
    {kMain, "User", TNSET_USER, true, true},
    {kMain, "Password", TNSET_PASSWORD, true, true},
    {kMain, "AnswerBack", TNSET_ANSWERBACK, true, true},
    {kMain, "TerminalReply", TNSET_TERMINALREPLY, true, true},
    {kPrinter, "Tabs", TNSET_PRINTERTABS, true, true},
    {kPrinter, "FontName", TNSET_PRINTERFONTNAME, true, false},
    {kPrinter, "FontScript", TNSET_PRINTERFONTSCRIPT, true, false},
    {kHistory, "Directory", TNSET_HISTORYDIR, false, true},
    {kHistory, "Filename", TNSET_HISTORYFILE, false, true},
};

// A two-valued key: `kind` as the profile helpers read it; `invert` for the
// kinds whose 1 means "not the other word" of a default-off setting.
struct ToggleKey {
    const char* section;
    const char* key;
    // ToggleValue turns the helper's answer round for kinds 1 and 2, so callers get 1 for "on"
    // with each kind.
    int kind;
    UINT id;       // a setting, or 0 for an option bit
    // Used only when `id` is 0; it is then a mask in the record's `options`.
    DWORD bit;
    // With -1, WriteToggle returns at once, so the key is read from the file but never put there
    // by this table.
    int style;     // 0 Yes/No, 3 On/Off, -1 not written
};

// The first row is also what Toggle() returns for a name it does not find.
constexpr ToggleKey kToggleKeys[] = {
    {kMain, "ANSI(BBS) black background", 0, TNSET_ANSIBLACK, 0, 0},
    {kMain, "AdjustFontWin", 0, TNSET_ADJUSTFONT, 0, 0},
    {kMain, "BlinkingCursor", 0, TNSET_BLINKINGCURSOR, 0, 0},
    {kMain, "MatchFont2GraphProp", 0, TNSET_MATCHFONT, 0, 0},
    {kMain, "Standard_80_132", 0, TNSET_STD80132, 0, 0},
    {kMain, "Use8BitKeyboardCode", 0, TNSET_USE8BITKEYS, 0, 0},
    {kMain, "Sound", 3, 0, TNOPT_SOUND, 3},
    {kMain, "NRC", 2, 0, TNOPT_NRC, 3},
    {kMain, "ALTKEYPAD", 2, 0, TNOPT_ALTKEYPAD, 3},
    {kMain, "AttrSpace", 3, TNSET_ATTRSPACE, 0, 3},
    {kMain, "VTWithColors", 0, TNSET_VTCOLORS, 0, 0},
    {kMain, "VTWithFull8BitSupport", 1, TNSET_VTFULL8BIT, 0, 0},
    {kMain, "LineWrap", 3, 0, TNOPT_LINEWRAP, 3},
    {kMain, "SaveRestoreClean", 1, TNSET_SAVERESTORECLEAN, 0, 0},
    {kMain, "ExitOnDisconnect", 1, 0, TNOPT_EXITONDISCONNECT, 0},
    {kConnection, "EnableRloginConnection", 0, TNSET_RLOGINENABLED, 0, -1},
    {kConnection, "EnableTelnetConnection", 0, TNSET_TELNETENABLED, 0, -1},
    {kConnection, "EnableAsyncConnection", 0, TNSET_SERIALENABLED, 0, -1},
    {kConnection, "Asynchronous Settings", 1, TNSET_SERIALSET, 0, 0},
    {kConnection, "SupNVT", 0, 0, TNOPT_SUPNVT, 0},
    {kConnection, "LineMode", 2, 0, TNOPT_LINEMODE, 3},
    {kConnection, "BinaryConnection", 1, 0, TNOPT_BINARY, 0},
    {kHostTransfer, "Available", 0, TNSET_HOSTXFERAVAIL, 0, 0},
};

// Words of a setting: the first is what an absent or unknown key gives.
struct WordKey {
    const char* section;
    const char* key;
    UINT id;
    // Stored as 1; PREFERIO_WriteSettings writes this word for any nonzero value and `whenZero`
    // for 0.
    const char* whenOne;
    const char* whenZero;
};
constexpr WordKey kWordKeys[] = {
    {kMain, "BackspaceMode", TNSET_BACKSPACEMODE, "Backspace", "Delete"},
    {kMain, "KeypadMode", TNSET_KEYPADMODE, "Numeric", "Application"},
    {kMain, "CursorMode", TNSET_CURSORMODE, "Normal", "Application"},
};

// The position in this list is the number kept in `hostEncoding`, so the order must stay. The
// count of 7 is repeated in ReadDoubleByte and in PREFERIO_WriteSettings and has to change with
// the list.
constexpr const char* kHostEncodings[] = {
    "SJIS", "JIS C 6226-1978", "JIS X 0208-1983", "JIS X 0208-1990", "JIS X 0212-1990", "EUC", "DEC",
};

TNSETTINGS& R() { return PORTING_Record(); }
// Points into the live record and is not a copy: once PREFERIO_CheckConfigFile stores another
// path, the next call gives the new name.
const char* File() { return R().configFile; }

// Gives the setting's real sense. Kinds 1 and 2 answer 1 for "not the other word", so their answer
// is negated here; kinds 0 and 3 pass unchanged.
int ToggleValue(const ToggleKey& t) {
    const int result = PREFERIO_IsToggleOnText(t.kind, t.section, t.key);
    return (t.kind == 1 || t.kind == 2) ? !result : result;
}

// Reduces either form of storage to 0 or 1. For an option, all bits of the mask must be set to
// count as on.
int CurrentToggle(const ToggleKey& t) {
    if (t.id) return PORTING_GetInt(t.id) ? 1 : 0;
    return (R().options & t.bit) == t.bit ? 1 : 0;
}

// The counterpart of CurrentToggle. It changes the record directly and does not go through
// PREFERIO_SetOption or PREFERIO_ClearOption, which matters for the modified mark (see
// PREFERIO_ReadOptionBits).
void ApplyToggle(const ToggleKey& t, int value) {
    if (t.id) {
        PORTING_SetIntDirect(t.id, value ? 1 : 0);
    } else if (value) {
        R().options |= t.bit;
    } else {
        R().options &= ~t.bit;
    }
}

void WriteToggle(const ToggleKey& t) {
    if (t.style < 0) return;
    TVPREF_WriteToggle(File(), t.section ? t.section : PORTING_GetAppName(), t.key, CurrentToggle(t), t.style);
}

// Finds a row by key name without looking at the section. The name must match a row exactly, since
// an unknown one yields the first row and the caller would then read or write that setting.
const ToggleKey& Toggle(const char* key) {
    for (const auto& t : kToggleKeys) {
        if (std::strcmp(t.key, key) == 0) return t;
    }
    return kToggleKeys[0];
}

void ReadToggleKey(const char* key) {
    const ToggleKey& t = Toggle(key);
    ApplyToggle(t, ToggleValue(t));
}

// Reads one key and stores it without a range check, apart from the port, which is cut to 16 bits:
// 65559 in the file becomes 23, and -1 becomes 65535.
void ReadNumber(const NumberKey& n) {
    int value = PREFERIO_GetProfileInt(n.section, n.key, n.absent);
    if (n.id == TNSET_PORT) value &= 0xFFFF;
    PORTING_SetIntDirect(n.id, static_cast<DWORD>(value));
}

// Same lookup as Toggle(), with the same condition: a name missing from the table yields the first
// row, "Port".
const NumberKey& Number(const char* key) {
    for (const auto& n : kNumberKeys) {
        if (std::strcmp(n.key, key) == 0) return n;
    }
    return kNumberKeys[0];
}

// Reads a text no longer than its field in the record. The field's width, and not the size of
// `value`, limits the read, so a field listed in kTextKeys must not be wider than 260 bytes.
void ReadText(const TextKey& t) {
    int width = 0;
    char* field = PORTING_TextField(t.id, &width);
    char value[260];
    char current[260];
    // The default is taken as a copy before the read; an empty one clears the setting when the key
    // is absent.
    lstrcpynA(current, t.keepWhenAbsent ? field : "", sizeof current);
    PREFERIO_GetProfileString(t.section, t.key, current, value, static_cast<DWORD>(width));
    PORTING_SetTextDirect(t.id, value);
}

void WriteNumber(const char* section, const char* key, int value) { PREFERIO_WriteProfileInt(section, key, value); }

void WriteText(const char* section, const char* key, const char* value) {
    PREFERIO_WriteProfileString(section, key, value);
}

// Cuts the next word out of a list separated by blanks, tabs or commas and moves `p` past it.
// "Receive, Transmit" gives "Receive", then "Transmit", then null. A word too long for the buffer
// is shortened but still skipped whole, so its tail does not turn up as another word.
const char* SplitWord(const char*& p, char* word, int size) {
    while (*p == ' ' || *p == '\t' || *p == ',') ++p;
    int n = 0;
    while (*p && *p != ' ' && *p != '\t' && *p != ',') {
        if (n < size - 1) word[n++] = *p;
        ++p;
    }
    word[n] = '\0';
    return n ? word : nullptr;
}

// Reads four keys whose text packs option bits or cursor flags and so fits none of the tables.
// PREFERIO_WriteSettings builds the same texts by hand; a change to the words must be made in both
// places.
void ReadColumnCrlfCursorEcho() {
    char value[80];
    // Only the exact text "132" selects the wide screen; any other value counts as 80.
    PREFERIO_GetProfileString(kMain, "Column", "80", value, sizeof value);
    if (std::strcmp(value, "132") == 0) R().options |= TNOPT_COLUMNS132;
    else R().options &= ~TNOPT_COLUMNS132;

    // Both bits are cleared first because the loop below can only set them. An empty or absent key
    // therefore turns both off.
    R().options &= ~(TNOPT_CRLF_RECEIVE | TNOPT_CRLF_TRANSMIT);
    PREFERIO_GetProfileString(kMain, "CRLF", "", value, sizeof value);
    const char* p = value;
    char word[80];
    // At most two words are looked at, in either order; an unknown word uses up one of the two
    // turns.
    for (int i = 0; i < 2 && SplitWord(p, word, sizeof word); ++i) {
        if (std::strcmp(word, "Receive") == 0) R().options |= TNOPT_CRLF_RECEIVE;
        else if (std::strcmp(word, "Transmit") == 0) R().options |= TNOPT_CRLF_TRANSMIT;
    }

    // Starts from a block cursor that is not dim. "Line" gives 0x01, "Block Dim" gives 0x80 and
    // "Line Dim" gives 0x81.
    R().cursor = 0;
    PREFERIO_GetProfileString(kMain, "Cursor", "Block", value, sizeof value);
    p = value;
    if (SplitWord(p, word, sizeof word)) {
        if (std::strcmp(word, "Line") == 0) R().cursor |= 0x01;
        // The first word is compared before SplitWord overwrites the same buffer with the second,
        // so the order of these conditions matters. After an unknown first word, "Dim" is not
        // looked for.
        if ((std::strcmp(word, "Line") == 0 || std::strcmp(word, "Block") == 0) && SplitWord(p, word, sizeof word) &&
            std::strcmp(word, "Dim") == 0) {
            R().cursor |= 0x80;
        }
    }

    PREFERIO_GetProfileString(kMain, "Echo", "Remote", value, sizeof value);
    if (std::strcmp(value, "Local") == 0) R().options |= TNOPT_LOCALECHO;
    else R().options &= ~TNOPT_LOCALECHO;
}

void ReadWordKeys() {
    for (const auto& w : kWordKeys) {
        const int value = PREFERIO_ReadToggleText(w.section, w.key, w.whenOne, w.whenZero);
        PORTING_SetIntDirect(w.id, static_cast<DWORD>(value));
    }
}

// The numbers that PREFERIO_ReadOptionBits takes up again; a full load reads the table in one loop
// instead.
void ReadTerminalNumbers() {
    for (const char* key : {"DebugMode", "ScreenRows", "ScrollMode", "PasteSpeed", "ScrollBars"}) {
        ReadNumber(Number(key));
    }
    ReadNumber(Number("TopStatusLine"));
    ReadNumber(Number("BotStatusLine"));
    ReadNumber(Number("CharSize"));
    ReadNumber(Number("ScreenSize"));
}

// Unlike Number() and Toggle(), an unknown name does nothing here.
void ReadTextByKey(const char* key) {
    for (const auto& t : kTextKeys) {
        if (std::strcmp(t.key, key) == 0) ReadText(t);
    }
}

void ReadDoubleByte() {
    char value[80];
    PREFERIO_GetProfileString(kDoubleByte, "Host Encoding Mode", "", value, sizeof value);
    // Stays 0, the first name in the list, when the key is absent or holds an unknown name.
    int encoding = 0;
    for (int i = 0; i < 7; ++i) {
        if (std::strcmp(value, kHostEncodings[i]) == 0) encoding = i;
    }
    R().hostEncoding = static_cast<BYTE>(encoding);
    PREFERIO_GetProfileString(kDoubleByte, "JIS Sending Mode", "", value, sizeof value);
    // Only "7bit" gives 0. An absent key or any other text gives 1, which is written back as
    // "8bit".
    R().jisSendingMode = std::strcmp(value, "7bit") == 0 ? 0 : 1;
}

// The default of 2 is the one value PREFERIO_ReadSettings accepts for these keys, so an absent key
// is not reported as corrected.
int ReadCorrected(const char* key) {
    const int value = PREFERIO_GetProfileInt(kMain, key, 2);
    return value;
}

}  // namespace

// Marks the file as this program's, which PREFERIO_CheckConfigFile looks for. Without a file name
// it does nothing; otherwise the file is made to exist before the keys are written.
void PREFERIO_WriteConfigStamp() {
    if (!File()[0]) return;
    PREFERIO_EnsureConfigFile();
    // The product and its id are one record: one rewrite of the file, which
    // ends as writing the two keys one after the other would leave it.
    const std::pair<const char*, const char*> stamp[] = {{"Product", "Telnet"}, {"Id", "470"}};
    platform::kernel::WritePrivateProfileKeys("Version", stamp, File());
}

// Decides whether a file may be used, asking the user if its stamp is foreign or if it exists
// without a stamp or any key of ours. A null `path` checks the file already named in the record.
// Returns 1 with the file stamped, or 0 with the former name restored.
int PREFERIO_CheckConfigFile(HWND window, const char* path) {
    char kept[256];
    lstrcpynA(kept, File(), sizeof kept);
    // The new name goes into the record before anything is read, because the PREFERIO_ read
    // helpers take no file argument.
    if (path) lstrcpynA(R().configFile, path, sizeof R().configFile);

    char product[32];
    char keys[32] = "";
    {
        platform::kernel::ProfileReadBatch batch;  // the stamp and the key list of one version of the file
        PREFERIO_GetProfileString("Version", "Product", "", product, sizeof product);
        // Only an unstamped file needs its key list: keys in the application's section are enough
        // to accept it without a question.
        if (!product[0]) PREFERIO_GetProfileString(PORTING_GetAppName(), nullptr, "", keys, sizeof keys);
    }
    char caption[80];
    PREFERIO_LoadAppString(TNSTR_PRODUCT, caption, sizeof caption);
    int answer = IDYES;
    if (product[0] && std::strcmp(product, "Telnet") != 0) {
        answer = TN_Host().MessageBox(window, TN_FindString(TNSTR_FOREIGNFILE), caption, MB_YESNO | MB_ICONEXCLAMATION);
    } else if (!product[0]) {
        // A name whose file does not exist yet passes without a question, as does an empty name.
        if (!keys[0] && File()[0] && TN_Host().TV_FileExists(File())) {
            answer = TN_Host().MessageBox(window, TN_FindString(TNSTR_INVALIDFILE), caption,
                                          MB_YESNO | MB_ICONEXCLAMATION);
        }
    }
    // On refusal the old name returns to the record and the modified mark is dropped.
    if (answer == IDNO) {
        lstrcpynA(R().configFile, kept, sizeof R().configFile);
        PREFERIO_ClearOption(TNOPT_MODIFIED);
        return 0;
    }
    // Stamping an accepted foreign file replaces its product name, so the question does not come
    // up again for it.
    if (File()[0]) PREFERIO_WriteConfigStamp();
    return 1;
}

// Fills both blocks from one section and returns 1 in all cases. Absent keys get the defaults
// given here, except that the answer mode can keep its old value.
int PREFERIO_ReadSerialSettings(const char* section, TNSERIALBLOCK* serial, TNDIALBLOCK* dial) {
    // The flag words are cleared first, since the lines below only add bits.
    serial->flags = 0;
    serial->lineState = 0;
    dial->flags = 0;
    char value[80];
    PREFERIO_GetProfileString(section, "AnswerMode", "NO", value, sizeof value);
    // Text other than these two words leaves the mode as it was. The writer likewise saves only
    // modes 0 and 2.
    if (std::strcmp(value, "NO") == 0) serial->answerMode = 0;
    else if (std::strcmp(value, "CALLBACK") == 0) serial->answerMode = 2;
    serial->port = static_cast<WORD>(PREFERIO_GetProfileInt(section, "Com", 1));
    serial->speed = static_cast<WORD>(PREFERIO_GetProfileInt(section, "Baud", 96));
    if (PREFERIO_IsToggleOnText(0, section, "ParityCheck")) serial->flags |= TNSERIAL_PARITYCHECK;
    PREFERIO_GetProfileString(section, "Parity", "N", value, sizeof value);
    // Only the first letter counts, and an empty value is taken as 'N'.
    serial->parity = value[0] ? value[0] : 'N';
    serial->dataBits = static_cast<WORD>(PREFERIO_GetProfileInt(section, "DataBits", 8));
    serial->flowControl = PREFERIO_GetProfileInt(section, "FlowControl", 0);
    // The file's numbers differ from the stored ones: 1, 2 and 3 become 0, 2 and 1, and anything
    // else becomes 0. PREFERIO_WriteSerialSettings maps them back, so 3 in the file is stored as 1
    // and written as 3 again.
    switch (PREFERIO_GetProfileInt(section, "StopBits", 1)) {
    case 2: serial->stopBits = 2; break;
    case 3: serial->stopBits = 1; break;
    default: serial->stopBits = 0; break;
    }
    // The read is limited by the size of the number field, which must not exceed the 80 bytes of
    // `value`.
    PREFERIO_GetProfileString(section, "Dial", "", value, sizeof dial->number);
    lstrcpynA(dial->number, value, sizeof dial->number);
    PREFERIO_GetProfileString(section, "DialingMethod", "T", value, sizeof value);
    // Either case of P selects pulse dialling; any other text leaves the flag clear.
    if (value[0] == 'P' || value[0] == 'p') dial->flags |= TNDIAL_PULSE;
    // Any number the file holds: the tenths wrap into the word as they always
    // did, without a signed overflow on the way.
    dial->timeoutTenths =
        static_cast<WORD>(static_cast<unsigned>(PREFERIO_GetProfileInt(section, "DialTimeOut", 60)) * 10u);
    dial->redials = PREFERIO_GetProfileInt(section, "Redials", 3);
    serial->rxBufK = static_cast<WORD>(PREFERIO_GetProfileInt(section, "RxBuf", 4));
    serial->txBufK = static_cast<WORD>(PREFERIO_GetProfileInt(section, "TxBuf", 1));
    if (PREFERIO_IsToggleOnText(3, section, "SetDtr")) serial->flags |= TNSERIAL_DTR;
    if (PREFERIO_IsToggleOnText(3, section, "SetRts")) serial->flags |= TNSERIAL_RTS;
    return 1;
}

// Writes the keys in the forms PREFERIO_ReadSerialSettings understands, then passes the block on
// to the host's default serial parameters. It returns 1 without looking at the result of any
// write.
int PREFERIO_WriteSerialSettings(HWND window, const char* section, const TNSERIALBLOCK* serial,
                                 const TNDIALBLOCK* dial) {
    if (serial->answerMode == 0) WriteText(section, "AnswerMode", "NO");
    else if (serial->answerMode == 2) WriteText(section, "AnswerMode", "CALLBACK");
    WriteNumber(section, "Com", serial->port);
    WriteNumber(section, "Baud", serial->speed);
    TVPREF_WriteToggle(File(), section, "ParityCheck", (serial->flags & TNSERIAL_PARITYCHECK) != 0, 0);
    // The single letter needs a terminator to be written as text. A zero byte writes an empty
    // value, which reads back as 'N'.
    const char parity[2] = {serial->parity, '\0'};
    WriteText(section, "Parity", parity);
    WriteNumber(section, "DataBits", serial->dataBits);
    WriteNumber(section, "FlowControl", serial->flowControl);
    WriteNumber(section, "StopBits", serial->stopBits == 1 ? 3 : serial->stopBits == 2 ? 2 : 1);
    // The bounded copy ends in a zero even if the field itself is filled to its last byte.
    char number[sizeof dial->number + 1];
    lstrcpynA(number, dial->number, sizeof dial->number);
    WriteText(section, "Dial", number);
    WriteText(section, "DialingMethod", (dial->flags & TNDIAL_PULSE) ? "P" : "T");
    // Undoes the factor of ten from reading: 60 is kept as 600 and written as 60. Above 6553 the
    // kept value has wrapped, so 7000 becomes 4464 tenths and is written as 446.
    WriteNumber(section, "DialTimeOut", dial->timeoutTenths / 10);
    WriteNumber(section, "Redials", dial->redials);
    WriteNumber(section, "RxBuf", serial->rxBufK);
    WriteNumber(section, "TxBuf", serial->txBufK);
    TVPREF_WriteToggle(File(), section, "SetDtr", (serial->flags & TNSERIAL_DTR) != 0, 3);
    TVPREF_WriteToggle(File(), section, "SetRts", (serial->flags & TNSERIAL_RTS) != 0, 3);
    TN_Host().PREFSRL_SaveDefaultSerialParams(window, serial);
    return 1;
}

// Host and user keep their present values when their keys are absent, whereas the port falls back
// to 513, the rlogin service's port, and the terminal to VT320. Both text fields must fit the
// 80-byte buffers.
int PREFERIO_ReadRloginSettings(const char* section, TNRLOGINBLOCK* block) {
    char value[80];
    char current[80];
    lstrcpynA(current, block->host, sizeof block->host);
    PREFERIO_GetProfileString(section, "Host", current, value, sizeof block->host);
    lstrcpynA(block->host, value, sizeof block->host);
    block->port = static_cast<WORD>(PREFERIO_GetProfileInt(section, "Port", 513));
    PREFERIO_GetProfileString(section, "Terminal", "", value, sizeof value);
    const int emulation = PREFERIO_FindEmulation(value);
    // A negative result means the name is unknown, so it has to be caught before the cast to a
    // byte.
    block->emulation = static_cast<BYTE>(emulation < 0 ? EMU_VT320 : emulation);
    lstrcpynA(current, block->remoteUser, sizeof block->remoteUser);
    PREFERIO_GetProfileString(section, "RemoteUname", current, value, sizeof block->remoteUser);
    lstrcpynA(block->remoteUser, value, sizeof block->remoteUser);
    return 1;
}

int PREFERIO_WriteRloginSettings(HWND, const char* section, const TNRLOGINBLOCK* block) {
    char text[80];
    lstrcpynA(text, block->host, sizeof block->host);
    WriteText(section, "Host", text);
    WriteNumber(section, "Port", block->port);
    // The terminal is saved by name, not by number, because the reader looks it up with
    // PREFERIO_FindEmulation.
    PREFERIO_LoadEmulationName(nullptr, block->emulation, text, sizeof text);
    WriteText(section, "Terminal", text);
    lstrcpynA(text, block->remoteUser, sizeof block->remoteUser);
    WriteText(section, "RemoteUname", text);
    return 1;
}

// Reads again only part of what PREFERIO_ReadSettings loads: display, keyboard, paste and line
// options. Host, port, emulation, font, printer and serial settings stay as they are. The modified
// mark is not cleared at the end, in contrast to a full load.
void PREFERIO_ReadOptionBits() {
    platform::kernel::ProfileReadBatch batch;  // the file is checked once, not at each key
    ReadToggleKey("ANSI(BBS) black background");
    ReadColumnCrlfCursorEcho();
    for (const char* key : {"AdjustFontWin", "BlinkingCursor", "MatchFont2GraphProp", "Standard_80_132",
                            "Use8BitKeyboardCode", "Sound"}) {
        ReadToggleKey(key);
    }
    ReadTerminalNumbers();
    ReadTextByKey("AnswerBack");
    ReadTextByKey("TerminalReply");
    for (const char* key : {"AttrSpace", "VTWithColors", "VTWithFull8BitSupport", "LineWrap"}) ReadToggleKey(key);
    for (const char* key : {"SelectionMode", "PasteMode", "Tab2Blank", "Blank2Tab", "Flags"}) ReadNumber(Number(key));
    // NVT support goes through the option routines, so a hard reset leaves
    // the settings marked modified.
    if (ToggleValue(Toggle("SupNVT"))) PREFERIO_SetOption(TNOPT_SUPNVT);
    else PREFERIO_ClearOption(TNOPT_SUPNVT);
    ReadWordKeys();
}

// Loads the whole record from the configuration file. Returns 1 if the recorder or script runner
// mode had to be put back to 2, otherwise 0.
int PREFERIO_ReadSettings(HWND) {
    platform::kernel::ProfileReadBatch batch;  // the file is checked once, not at each key
    const int hourglass = TN_Host().TVEnableHourglass(nullptr);
    int corrected = 0;
    ReadToggleKey("ANSI(BBS) black background");
    // Any value other than 1 is brought to 0.
    if (R().waitForCall != 1) R().waitForCall = 0;

    const int buffer = PREFERIO_GetProfileInt(kMain, "Buffer", 24);
    // The buffer never goes below 24 lines: 10 in the file gives 24.
    R().bufferLines = static_cast<WORD>(buffer < 24 ? 24 : buffer);
    ReadColumnCrlfCursorEcho();

    // VT320 is set first and stays in force when the key is absent or its name is not found.
    PREFERIO_SetEmulationDirect(EMU_VT320);
    char value[260];
    PREFERIO_GetProfileString(kMain, "Emulation", "", value, sizeof value);
    if (const int emulation = PREFERIO_FindEmulation(value); emulation >= 0) PREFERIO_SetEmulationDirect(emulation);

    // The default font is filled in before the text from the file is parsed over it, so an absent
    // key still leaves a complete font.
    TN_Host().TNFONT_GetDefaultFont(&R().font);
    PREFERIO_GetProfileString(kMain, "Font", "", value, sizeof value);
    if (value[0]) TN_Host().TNFONT_ParseFontText(&R().font, value);

    for (const auto& t : kToggleKeys) ApplyToggle(t, ToggleValue(t));
    for (const auto& n : kNumberKeys) ReadNumber(n);
    for (const auto& t : kTextKeys) ReadText(t);
    ReadWordKeys();

    const int country = PREFERIO_GetProfileInt(kMain, "Country", 0);
    // Only the low byte is kept: 300 in the file gives 44.
    R().country = static_cast<WORD>(country & 0xFF);
    // The limit of 4 includes the terminator, which leaves three characters. The text is stored
    // twice, as the alias in use and as the alias read; PREFERIO_WriteSettings saves
    // `countryAliasRead`.
    PREFERIO_GetProfileString(kMain, "CountryAlias", "", value, 4);
    PORTING_SetTextDirect(TNSET_COUNTRYALIASREAD, value);
    PORTING_SetTextDirect(TNSET_COUNTRYALIAS, value);

    // The printer has one key for the new shell and one for the old, so each keeps its own choice
    // in a shared file. PREFERIO_WriteSettings picks the key by the same test.
    PREFERIO_GetProfileString(kPrinter, PORTING_IsNewShell() ? "CurrentWin95" : "Current", "", value,
                              sizeof R().printer);
    PORTING_SetTextDirect(TNSET_PRINTER, value);

    R().recorderMode = ReadCorrected("RecMode");
    if (R().recorderMode != 2) {
        R().recorderMode = 2;
        corrected = 1;
    }
    // Without tvplayer.exe the key is not read at all; the mode is 2 and nothing is reported as
    // corrected.
    R().scriptRunnerMode = TN_Host().TV_IsFileExistsEx("tvplayer.exe") ? ReadCorrected("ScrRunMode") : 2;
    if (R().scriptRunnerMode != 2) {
        R().scriptRunnerMode = 2;
        corrected = 1;
    }

    PREFERIO_ReadSerialSettings(kConnection, &R().serial, &R().dial);
    ReadDoubleByte();
    // With no file name the colour template in the record is left as it is.
    if (File()[0]) TVGetPrivateProfileTemplate(File(), R().colorTemplate, 1);
    char rlogin[80];
    PREFERIO_LoadAppString(TNSTR_RLOGINSECTION, rlogin, sizeof rlogin);
    PREFERIO_ReadRloginSettings(rlogin, &R().rlogin);

    // Cleared only after everything has been read, so a freshly loaded record counts as
    // unmodified.
    R().options &= ~TNOPT_MODIFIED;
    TN_Host().TVDisableHourglass(nullptr, hourglass);
    return corrected;
}

// Saves the record key by key. Returns 0 if there is no file name, or the file cannot be created
// or is not writable; only the last case shows a message. Past these checks it returns 1, and the
// results of the single writes are not looked at.
int PREFERIO_WriteSettings(HWND window) {
    if (!File()[0]) return 0;
    // Created for its owner alone: it holds the scrambled password.
    if (!TN_Host().TV_FileExists(File()) && !TN_Host().TV_CreatePrivateFile(File())) return 0;
    if (!TN_Host().TV_IsWritable(File())) {
        char caption[80];
        PREFERIO_LoadAppString(TNSTR_PROGRAM, caption, sizeof caption);
        TN_Host().MessageBox(window, TN_FindString(TNSTR_CANNOTSAVE), caption, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    const int hourglass = TN_Host().TVEnableHourglass(window);
    // These three helpers find a table row by key name and write its present value. A misspelt
    // name makes `toggle` and `number` write the first row of their table, while `text` writes
    // nothing.
    auto toggle = [](const char* key) { WriteToggle(Toggle(key)); };
    auto number = [](const char* key) {
        const NumberKey& n = Number(key);
        WriteNumber(n.section, n.key, static_cast<int>(PORTING_GetInt(n.id)));
    };
    auto text = [](const char* key) {
        for (const auto& t : kTextKeys) {
            if (std::strcmp(t.key, key) == 0) WriteText(t.section, t.key, PORTING_SettingText(t.id));
        }
    };

    WriteNumber(kMain, "Buffer", R().bufferLines);
    WriteText(kMain, "Column", (R().options & TNOPT_COLUMNS132) ? "132" : "80");
    char value[300];
    // With both bits set the text is "Receive Transmit"; with neither it is empty, which
    // ReadColumnCrlfCursorEcho reads as both off.
    value[0] = '\0';
    if (R().options & TNOPT_CRLF_RECEIVE) std::strcat(value, "Receive");
    if (R().options & TNOPT_CRLF_TRANSMIT) std::strcat(value, value[0] ? " Transmit" : "Transmit");
    WriteText(kMain, "CRLF", value);
    // The shape has to come before "Dim", as the reader looks for "Dim" only in second place.
    std::strcpy(value, (R().cursor & 0x01) ? "Line" : "Block");
    if (R().cursor & 0x80) std::strcat(value, " Dim");
    WriteText(kMain, "Cursor", value);
    WriteText(kMain, "Echo", (R().options & TNOPT_LOCALECHO) ? "Local" : "Remote");
    PREFERIO_GetEmulationName(window, value, sizeof value);
    WriteText(kMain, "Emulation", value);
    PREFERIO_SaveFont(&R().font);
    for (const char* key : {"AdjustFontWin", "BlinkingCursor", "MatchFont2GraphProp", "Standard_80_132",
                            "Use8BitKeyboardCode", "ANSI(BBS) black background"}) {
        toggle(key);
    }
    text("Host");
    number("Port");
    toggle("Sound");
    PREFERIO_WriteBarSettings();
    PREFERIO_WriteColorSections();
    toggle("NRC");
    toggle("ALTKEYPAD");
    WriteNumber(kMain, "RecMode", R().recorderMode);
    number("DebugMode");
    WriteNumber(kMain, "ScrRunMode", R().scriptRunnerMode);
    for (const char* key : {"ScreenRows", "ScrollMode", "ScrollBars"}) number(key);
    for (const char* key : {"TerminalReply", "ConnectionAlias", "User", "Password", "AnswerBack"}) text(key);
    // This key lies in the application's section and is separate from the stamp, which has a
    // section of its own called Version.
    WriteText(kMain, "Version", "BAR");
    for (const char* key : {"AttrSpace", "VTWithColors", "VTWithFull8BitSupport", "LineWrap"}) toggle(key);
    for (const char* key : {"IgnoreKeyboardLock", "SelectionMode", "PasteMode"}) number(key);
    TVGetPrivateProfileTemplate(File(), R().colorTemplate, 0);
    for (const char* key :
         {"PassThrough", "UseLinesInPage", "TimeOut", "DefaultPrinterFont", "NumberLinesInPage", "Range", "FormFeed"}) {
        number(key);
    }
    text("Tabs");
    WriteText(kPrinter, PORTING_IsNewShell() ? "CurrentWin95" : "Current", R().printer);
    number("PaperSize");
    number("Oriantation");
    toggle("SaveRestoreClean");
    toggle("ExitOnDisconnect");
    WriteNumber(kMain, "Country", R().country);
    WriteText(kMain, "CountryAlias", R().countryAliasRead);
    number("Size");
    text("Directory");
    text("Filename");
    for (const char* key : {"Tab2Blank", "Blank2Tab", "Flags"}) number(key);
    for (const auto& w : kWordKeys) WriteText(w.section, w.key, PORTING_GetInt(w.id) ? w.whenOne : w.whenZero);
    toggle("BinaryConnection");
    toggle("SupNVT");
    toggle("LineMode");
    number("TXBufferSize");
    number("RXBufferSize");
    toggle("Asynchronous Settings");
    PREFERIO_WriteSerialSettings(window, kConnection, &R().serial, &R().dial);
    number("Type");
    toggle("Available");
    PREFERIO_SaveButtonPad();
    number("TopStatusLine");
    number("BotStatusLine");
    // A number outside the list is written as its first name, which also keeps the index within
    // the array.
    WriteText(kDoubleByte, "Host Encoding Mode", kHostEncodings[R().hostEncoding < 7 ? R().hostEncoding : 0]);
    WriteText(kDoubleByte, "JIS Sending Mode", R().jisSendingMode == 0 ? "7bit" : "8bit");

    R().options &= ~TNOPT_MODIFIED;
    TN_Host().TVCfgWriteName("Telnet", File());
    char rlogin[80];
    // The rlogin section's name comes from a string resource. Reading and writing load the same
    // one, so both must go on using it to find the block again.
    PREFERIO_LoadAppString(TNSTR_RLOGINSECTION, rlogin, sizeof rlogin);
    PREFERIO_WriteRloginSettings(window, rlogin, &R().rlogin);
    // The stamp comes after the settings, so PREFERIO_CheckConfigFile will take the saved file
    // without a question.
    PREFERIO_WriteConfigStamp();
    TN_Host().TVDisableHourglass(window, hourglass);
    return 1;
}
