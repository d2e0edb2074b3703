// The settings store: every setting moves through one table of descriptors,
// so the form, width and modified rule of an id are written down once.
#include "porting.h"

#include "tnhost.h"
#include "tnstrings.h"

#include <platform/kernel.h>

#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace {

// The record is one flat block: snapshots copy and compare it byte by byte, and table entries
// reach its fields by offset. The extra settings, the profile texts and the mask copy stand
// outside it, so a snapshot does not carry them.
TNSETTINGS gRecord;
TNSETTINGS_EXTRA gExtra;
TNPROFILETEXTS gProfileTexts;
DWORD gEmulationMaskCopy;
HINSTANCE gInstance;
char gAppName[81];

// An entry without kRead or kWrite is refused by PORTING_GetSetting or PORTING_SetSetting. The
// direct accessors further down ignore these flags, so the store can still fill a field that is
// closed to ordinary callers.
enum Flags : uint8_t { kRead = 1, kWrite = 2, kMarks = 4 };
constexpr uint8_t kAll = kRead | kWrite | kMarks;

// Expands to three initialisers at once: the base, the offset and the width. The width comes from
// the structure itself, so resizing a text field there also moves the limit at which StoreText
// cuts.
#define REC(field) TnSettingWhere::Record, static_cast<uint16_t>(offsetof(TNSETTINGS, field)), \
                   static_cast<uint16_t>(sizeof(TNSETTINGS::field))
#define EXT(field) TnSettingWhere::Extra, static_cast<uint16_t>(offsetof(TNSETTINGS_EXTRA, field)), \
                   static_cast<uint16_t>(sizeof(TNSETTINGS_EXTRA::field))

using F = TnSettingForm;
using S = TnSettingSpecial;

// Each row gives id, form, place (from the macro), flags and special rule. The form has to match
// the field's real size, because ReadInt and WriteInt go by the form and not by the width. An id
// of 256 or more stops the build.
constexpr TnSettingEntry kSettings[] = {
    {1, F::Text, REC(configFile), kAll, S::None},
    {2, F::Text, REC(host), kAll, S::None},
    {3, F::Int32, REC(port), kAll, S::Port},
    {4, F::Int16, REC(bufferLines), kAll, S::None},
    {5, F::Int32, REC(options), kRead | kWrite, S::Options},
    {6, F::Int8, REC(emulation), kAll, S::Emulation},
    {7, F::Int8, REC(cursor), kAll, S::None},
    {9, F::Int32, REC(screenRows), kAll, S::None},
    {10, F::Int8, REC(scrollMode), kAll, S::None},
    {11, F::Int8, REC(scrollBars), kAll, S::None},
    {12, F::Int16, REC(pasteSpeed), kAll, S::Widened},
    {13, F::Bytes, REC(font), kAll, S::None},
    {14, F::Text, REC(terminalReply), kAll, S::None},
    {15, F::Int16, REC(reserved15), kRead | kWrite, S::None},
    {16, F::Text, REC(profileName), kAll, S::None},
    {17, F::Text, REC(user), kAll, S::None},
    {18, F::Text, REC(password), kAll, S::None},
    {19, F::Int32, EXT(attrSpace), kAll, S::None},
    {20, F::Bytes, REC(colorTemplate), kAll, S::None},
    {21, F::Int32, EXT(printerRange), kAll, S::None},
    {22, F::Int32, EXT(printerFormFeed), kAll, S::None},
    {23, F::Text, REC(printerTabs), kAll, S::None},
    {24, F::Int32, EXT(selectionMode), kAll, S::None},
    {25, F::Int32, EXT(saveRestoreClean), kAll, S::None},
    {26, F::Bytes, EXT(reserved26), kRead | kWrite, S::None},
    {27, F::Text, REC(printer), kAll, S::None},
    {28, F::Int32, REC(adjustFont), kAll, S::None},
    {29, F::Int16, REC(country), kAll, S::None},
    {30, F::Int32, EXT(passThrough), kAll, S::None},
    {31, F::Int32, REC(historySize), kAll, S::None},
    {32, F::Text, REC(historyDir), kAll, S::None},
    {33, F::Text, REC(historyFile), kRead | kWrite, S::None},
    {34, F::Int32, REC(copyPasteFlags), kAll, S::None},
    {35, F::Int32, REC(tab2Blank), kAll, S::None},
    {36, F::Int32, REC(blank2Tab), kAll, S::None},
    {37, F::Int32, EXT(pasteMode), kAll, S::None},
    {38, F::Int32, REC(connectionType), kAll, S::None},
    {39, F::Int32, REC(backspaceMode), kAll, S::None},
    {40, F::Int32, REC(keypadMode), kAll, S::None},
    {41, F::Int32, REC(cursorMode), kAll, S::None},
    {42, F::Int32, EXT(printerTimeout), kAll, S::None},
    {43, F::Int32, REC(hostXferAvailable), kAll, S::None},
    {44, F::Int32, REC(ansiBlackBackground), kAll, S::None},
    {45, F::Int32, REC(waitForCall), kRead | kWrite, S::None},
    {46, F::Int32, REC(serialParamsSet), kAll, S::None},
    {47, F::Int8, REC(topStatusLine), kAll, S::None},
    {48, F::Int8, REC(botStatusLine), kAll, S::None},
    {50, F::Int32, EXT(defaultPrinterFont), kAll, S::None},
    {51, F::Bytes, REC(rlogin), kAll, S::None},
    {52, F::Int32, REC(txBufferSize), kAll, S::None},
    {53, F::Int32, REC(rxBufferSize), kAll, S::None},
    {54, F::Text, REC(answerBack), kAll, S::None},
    {56, F::Int32, REC(matchFontToGraphics), kAll, S::None},
    {57, F::Int32, EXT(linesPerPage), kAll, S::None},
    {58, F::Int32, EXT(vtWithColors), kAll, S::None},
    {59, F::Int32, EXT(reservedFont), kRead, S::None},
    {60, F::Int8, REC(keyboardType), kAll, S::None},
    {61, F::Int32, REC(standard80132), kAll, S::None},
    {62, F::Int32, REC(recorderMode), kAll, S::None},
    {63, F::Int32, REC(scriptRunnerMode), kAll, S::None},
    {64, F::Int32, REC(debugMode), kAll, S::None},
    {65, F::Text, REC(printerFontName), kAll, S::None},
    {66, F::Text, REC(printerFontScript), kAll, S::None},
    {67, F::Int32, REC(use8BitKeyboard), kRead, S::None},
    {68, F::Text, EXT(countryAlias), kAll, S::None},
    {69, F::Int32, EXT(vtFull8Bit), kAll, S::None},
    {70, F::Int8, REC(softKeyGroup), kAll, S::None},
    {71, F::Text, REC(countryAliasRead), kWrite | kMarks, S::CountryAlias},
    {72, F::Int32, EXT(ignoreKeyboardLock), kAll, S::None},
    {73, F::Int8, REC(hostEncoding), kAll, S::Widened},
    {74, F::Int32, REC(jisSendingMode), kAll, S::SignExtend8},
    {75, F::Int32, REC(rloginEnabled), kRead, S::None},
    {76, F::Int32, REC(telnetEnabled), kRead, S::None},
    {77, F::Int32, REC(serialEnabled), kRead, S::None},
    {101, F::Bytes, REC(serial), kAll, S::None},
    {102, F::Bytes, REC(dial), kAll, S::None},
    {201, F::Int8, REC(tekCharSize), kAll, S::None},
    {202, F::Int8, REC(tekScreenSize), kAll, S::None},
    {205, F::Text, REC(sessionTitle), kRead | kWrite, S::AlwaysCopy},
    {206, F::Int32, EXT(useLinesInPage), kAll, S::None},
    {207, F::Int32, REC(paperSize), kAll, S::None},
    {208, F::Int32, REC(orientation), kAll, S::None},
    {209, F::Int32, REC(blinkingCursor), kAll, S::None},
};

#undef REC
#undef EXT

// Turns an entry into the address of its live field. The pointer is writable even for a read-only
// entry, so checking the flags is left to the caller.
BYTE* FieldOf(const TnSettingEntry& e) {
    BYTE* base = e.where == TnSettingWhere::Record ? reinterpret_cast<BYTE*>(&gRecord)
                                                    : reinterpret_cast<BYTE*>(&gExtra);
    return base + e.offset;
}

// Widens without sign: a byte 0xFF comes back as 255. memcpy is used because the pointer may be a
// caller's buffer of any alignment. Text and Bytes would fall into the 32-bit case, so callers
// sort those out first.
uint32_t ReadInt(const BYTE* p, TnSettingForm form) {
    switch (form) {
    case F::Int8: return *p;
    case F::Int16: {
        WORD v;
        std::memcpy(&v, p, 2);
        return v;
    }
    default: {
        DWORD v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

// The counterpart of ReadInt: it writes exactly 1, 2 or 4 bytes and drops the higher bits, so
// 0x1FF stored as Int8 becomes 0xFF.
void WriteInt(BYTE* p, TnSettingForm form, uint32_t value) {
    switch (form) {
    case F::Int8: *p = static_cast<BYTE>(value); break;
    case F::Int16: {
        const WORD v = static_cast<WORD>(value);
        std::memcpy(p, &v, 2);
        break;
    }
    default: std::memcpy(p, &value, 4); break;
    }
}

// Meant for the integer forms; Text and Bytes would also answer 4, and their size is the entry's
// width instead.
int FormBytes(TnSettingForm form) { return form == F::Int8 ? 1 : form == F::Int16 ? 2 : 4; }

void MarkModified() { gRecord.options |= TNOPT_MODIFIED; }

// Both masks must change together, since PREFERIO_CurrentEmulationMask answers from the copy and
// not from the record. An emulation number outside the table gives mask 0.
void RecomputeEmulationMask() {
    gRecord.emulationMask = PREFERIO_GetEmulationMask(gRecord.emulation);
    gEmulationMaskCopy = gRecord.emulationMask;
}

// Stores a text cut to the field's width, terminated. True when it changed.
bool StoreText(char* field, int width, const char* source) {
    // Cutting into a local buffer first lets the comparison see the text as it would be stored, so
    // an overlong text that is cut to the present value counts as unchanged. No text field may be
    // wider than these 512 bytes.
    char value[512];
    lstrcpynA(value, source ? source : "", width);
    if (std::strcmp(field, value) == 0) return false;
    // Clears the whole field and not just the part up to the terminator: leftovers of a longer
    // text would make two equal records differ in the byte comparison of
    // PORTING_RestoreSettingsSnapshot.
    std::memset(field, 0, static_cast<size_t>(width));
    std::strcpy(field, value);
    return true;
}

// The table's place of each id (0: none), so that the hundreds of settings a
// load reads and sets are found without a walk of the table.
constexpr std::size_t kIdLimit = 256;
// Places are stored plus one so that 0 can mean "no such id". Setting 9 is the eighth row, index
// 7, so its place is 8, while id 8 has no row and stays 0.
constexpr auto kPlaceOfId = [] {
    std::array<std::uint8_t, kIdLimit> place{};
    // Runs from the last row to the first, so an earlier row overwrites a later one with the same
    // id.
    for (std::size_t i = std::size(kSettings); i-- > 0;) {
        // The lambda is evaluated while compiling, so reaching this throw is a build error and not
        // a run-time exception.
        if (kSettings[i].id >= kIdLimit) throw "setting id beyond the index";
        place[kSettings[i].id] = static_cast<std::uint8_t>(i + 1);  // the first entry of an id wins
    }
    return place;
}();
// A place is at most the number of rows, which therefore has to fit in the 8-bit elements of the
// index.
static_assert(std::size(kSettings) < 255);

}  // namespace

// Takes the id as given. Callers that accept ids with bits above the low 16 mask them first;
// unmasked, such an id finds nothing.
const TnSettingEntry* PORTING_FindSetting(UINT id) {
    if (id >= kIdLimit || kPlaceOfId[id] == 0) return nullptr;
    return &kSettings[kPlaceOfId[id] - 1];
}

std::span<const TnSettingEntry> PORTING_SettingTable() { return kSettings; }

// The caller's buffer must suit the setting: the field's full width for Text and Bytes, and the
// integer's size otherwise. An unknown or unreadable id or a null destination trips the assertion;
// where assertions are compiled out, the destination is left as it was.
void PORTING_GetSetting(UINT id, void* destination) {
    id &= 0xFFFF;
    const TnSettingEntry* e = PORTING_FindSetting(id);
    if (!e || !(e->flags & kRead) || !destination) {
        assert(!"setting id without a read entry");
        return;
    }
    const BYTE* field = FieldOf(*e);
    switch (e->form) {
    case F::Text:
        // Copies up to the terminator with no limit of its own, so it relies on each text field
        // being terminated, as StoreText leaves it.
        std::strcpy(static_cast<char*>(destination), reinterpret_cast<const char*>(field));
        break;
    case F::Bytes: std::memcpy(destination, field, e->width); break;
    default: {
        const uint32_t value = ReadInt(field, e->form);
        // A widened setting fills four bytes whatever its field holds. Setting 12 keeps 1000 in 16
        // bits but is handed out as a 32-bit 1000, so a WORD as destination would be overrun.
        const int bytes = e->special == S::Widened ? 4 : FormBytes(e->form);
        WriteInt(static_cast<BYTE*>(destination), bytes == 1 ? F::Int8 : bytes == 2 ? F::Int16 : F::Int32, value);
        break;
    }
    }
}

// Stores a value by the entry's form and marks the record modified only when the value differs and
// the entry asks for it. A null source is refused, so a text is emptied by passing an empty
// string.
void PORTING_SetSetting(UINT id, const void* source) {
    id &= 0xFFFF;
    const TnSettingEntry* e = PORTING_FindSetting(id);
    if (!e || !(e->flags & kWrite) || !source) {
        assert(!"setting id without a write entry");
        return;
    }
    BYTE* field = FieldOf(*e);
    bool changed = false;
    switch (e->form) {
    case F::Text:
        if (e->special == S::AlwaysCopy) {
            StoreText(reinterpret_cast<char*>(field), e->width, static_cast<const char*>(source));
            return;
        }
        changed = StoreText(reinterpret_cast<char*>(field), e->width, static_cast<const char*>(source));
        // Runs even when setting 71 already held this text, so setting 68 is brought back in line
        // if it was set separately. It copies from the field, hence the text as already cut to
        // that field's width.
        if (e->special == S::CountryAlias) {
            StoreText(gExtra.countryAlias, sizeof gExtra.countryAlias, reinterpret_cast<const char*>(field));
        }
        break;
    case F::Bytes:
        // Compares and copies the full width, so the source must be a complete block, and padding
        // bytes inside it count as a difference.
        if (std::memcmp(field, source, e->width) != 0) {
            std::memcpy(field, source, e->width);
            changed = true;
        }
        break;
    default: {
        const BYTE* in = static_cast<const BYTE*>(source);
        const uint32_t current = ReadInt(field, e->form);
        // Leaves before the modified rule at the end. A word passed without the modified bit
        // therefore clears that mark, which would be lost if this case fell through to
        // MarkModified.
        if (e->special == S::Options) {
            std::memcpy(&gRecord.options, in, 4);
            return;
        }
        // These sources must be 32 bits wide. Setting 73 is widened too, but its field has 8 bits,
        // so it takes the other branch and reads a single byte of its source.
        if (e->special == S::Port || (e->special == S::Widened && e->form == F::Int16)) {
            // The whole 32-bit source counts for the comparison; the field keeps 16 bits.
            uint32_t wide;
            std::memcpy(&wide, in, 4);
            if (wide != current) {
                WriteInt(field, e->form, wide & 0xFFFF);
                changed = true;
            }
        } else {
            // Setting 74 takes one byte: 0xFF is stored as 0xFFFFFFFF, that is -1. Extending it
            // before the comparison makes a second write of the same byte count as unchanged.
            const uint32_t value = e->special == S::SignExtend8
                                       ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*in)))
                                       : ReadInt(in, e->form);
            if (value != current) {
                WriteInt(field, e->form, value);
                changed = true;
            }
        }
        // Stands outside the change test, so writing the same emulation again still puts both
        // masks right.
        if (e->special == S::Emulation) RecomputeEmulationMask();
        break;
    }
    }
    if (changed && (e->flags & kMarks)) MarkModified();
}

// Lets through the two block ids and silently ignores others, without the assertion of
// PORTING_GetSetting. The id is compared unmasked.
void PORTING_GetSettingBlock(UINT id, void* destination) {
    if (id == TNSET_SERIALBLOCK || id == TNSET_DIALBLOCK) PORTING_GetSetting(id, destination);
}

void PORTING_SetSettingBlock(UINT id, const void* source) {
    if (id == TNSET_SERIALBLOCK || id == TNSET_DIALBLOCK) PORTING_SetSetting(id, source);
}

// Copies the record as it stands, including its option word with the modified bit.
void PORTING_GetSettingsSnapshot(TNSETTINGS* destination) {
    if (destination) std::memcpy(destination, &gRecord, sizeof gRecord);
}

// An identical snapshot changes nothing and leaves the modified mark alone. Otherwise the
// snapshot's own option word comes in with the copy, so the mark has to be set after it.
void PORTING_RestoreSettingsSnapshot(const TNSETTINGS* source) {
    if (!source || std::memcmp(source, &gRecord, sizeof gRecord) == 0) return;
    std::memcpy(&gRecord, source, sizeof gRecord);
    // The mask copy is not part of the record and would otherwise still belong to the emulation
    // before the restore.
    gEmulationMaskCopy = gRecord.emulationMask;
    MarkModified();
}

// Returns the live field and not a copy, so the text changes with the next write to that setting.
// Unknown ids and other forms give an empty string, and the read flag is not asked.
const char* PORTING_SettingText(UINT id) {
    const TnSettingEntry* e = PORTING_FindSetting(id & 0xFFFF);
    return e && e->form == F::Text ? reinterpret_cast<const char*>(FieldOf(*e)) : "";
}

// A result of 0 may be a real value or an id without an integer field. The value is in the field's
// own width, zero-extended.
DWORD PORTING_GetInt(UINT id) {
    const TnSettingEntry* e = PORTING_FindSetting(id & 0xFFFF);
    if (!e || e->form == F::Text || e->form == F::Bytes) return 0;
    return ReadInt(FieldOf(*e), e->form);
}

TNSETTINGS& PORTING_Record() { return gRecord; }
TNSETTINGS_EXTRA& PORTING_Extra() { return gExtra; }
TNPROFILETEXTS& PORTING_ProfileTexts() { return gProfileTexts; }
DWORD& PORTING_EmulationMaskCopy() { return gEmulationMaskCopy; }

// Also forgets the instance and the application name, so PORTING_InitAppName has to come after it.
void PORTING_ResetStore() {
    gRecord = TNSETTINGS{};
    gExtra = TNSETTINGS_EXTRA{};
    std::strcpy(gExtra.reserved26, "0 0 0 0 0");
    gProfileTexts = TNPROFILETEXTS{};
    gEmulationMaskCopy = 0;
    gInstance = nullptr;
    gAppName[0] = '\0';
}

namespace {
// Statics of one source file are constructed in order of definition, so this runs once the objects
// above exist and before main.
struct StoreStart {
    StoreStart() { PORTING_ResetStore(); }
} gStoreStart;
}  // namespace

// Returns 0 when the string table has no section name; the instance is then already kept, but the
// name and the settings are untouched. On success the defaults are in place and setting 1 names
// the default file if it exists.
int PORTING_InitAppName(HINSTANCE instance) {
    gInstance = instance;
    char name[81];
    if (!PREFERIO_LoadAppString(TNSTR_APPSECTION, name, sizeof name)) return 0;
    std::strcpy(gAppName, name);
    char program[81], file[81];
    PREFERIO_LoadAppString(TNSTR_PROGRAM, program, sizeof program);
    PREFERIO_LoadAppString(TNSTR_DEFAULTFILE, file, sizeof file);
    // Has to precede the storing of the path, because the defaults empty configFile.
    PREFERIO_SetDefaults();
    char path[256];
    TN_Host().TVCfgGetName(program, program, file, path, sizeof path);
    // With an empty path the profile readers hand back their defaults instead of opening a file.
    if (!TN_Host().TV_FileExists(path)) path[0] = '\0';
    lstrcpynA(gRecord.configFile, path, sizeof gRecord.configFile);
    return 1;
}

// The low byte of GetVersion is the major version: 3.x gives 0, and 4 or later gives 1.
int PORTING_IsNewShell() { return (GetVersion() & 0xFF) > 3 ? 1 : 0; }

// The name also serves as the main profile section, so before PORTING_InitAppName has run, a null
// section means "TELNET".
const char* PORTING_GetAppName() { return gAppName[0] ? gAppName : "TELNET"; }

HINSTANCE PORTING_GetInstance() { return gInstance; }

// Applies no special rule and sets no modified mark. In particular, an emulation written this way
// does not update the masks; PREFERIO_SetEmulationDirect does that.
void PORTING_SetIntDirect(UINT id, DWORD value) {
    const TnSettingEntry* e = PORTING_FindSetting(id);
    if (!e || e->form == F::Text || e->form == F::Bytes) return;
    WriteInt(FieldOf(*e), e->form, value);
}

void PORTING_SetTextDirect(UINT id, const char* text) {
    const TnSettingEntry* e = PORTING_FindSetting(id);
    if (!e || e->form != F::Text) return;
    StoreText(reinterpret_cast<char*>(FieldOf(*e)), e->width, text);
}

// Gives the reader the field itself to fill. The width includes the terminator, and whoever writes
// here must keep the text terminated for the unbounded copy in PORTING_GetSetting.
char* PORTING_TextField(UINT id, int* width) {
    const TnSettingEntry* e = PORTING_FindSetting(id);
    if (!e || e->form != F::Text) return nullptr;
    if (width) *width = e->width;
    return reinterpret_cast<char*>(FieldOf(*e));
}
