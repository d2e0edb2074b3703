// Inside the settings store: its table of descriptors and direct access to
// the record for the file reader and writer of the same module family.
#pragma once

#include "tnsettings.h"

#include <cstdint>
#include <span>

enum class TnSettingForm : uint8_t { Text, Int8, Int16, Int32, Bytes };
enum class TnSettingWhere : uint8_t { Record, Extra };
enum class TnSettingSpecial : uint8_t {
    None,
    Port,          // compares a 32-bit source, keeps 16 bits
    Options,       // stored as given, modified bit included
    Emulation,     // recomputes both emulation masks on every write
    Widened,       // read as 32 bits; a 16-bit field compares a 32-bit source
    SignExtend8,   // written from an 8-bit source, sign-extended
    AlwaysCopy,    // copied on every write, never marks modified
    CountryAlias,  // also copied into setting 68
};

struct TnSettingEntry {
    UINT id;
    TnSettingForm form;
    TnSettingWhere where;
    uint16_t offset;
    uint16_t width;
    uint8_t flags;  // 1 readable, 2 writable, 4 marks modified
    TnSettingSpecial special;
};

TV_INTERNAL const TnSettingEntry* PORTING_FindSetting(UINT id);
TV_INTERNAL std::span<const TnSettingEntry> PORTING_SettingTable();

// The file reader sets values directly, without marking them modified.
TV_INTERNAL TNSETTINGS& PORTING_Record();
TV_INTERNAL TNSETTINGS_EXTRA& PORTING_Extra();
TV_INTERNAL DWORD& PORTING_EmulationMaskCopy();

// Profile access (preferio_profile.cpp).
TV_INTERNAL int PREFERIO_LoadAppString(UINT id, char* buffer, int size);
TV_INTERNAL void PORTING_SetIntDirect(UINT id, DWORD value);
TV_INTERNAL void PORTING_SetTextDirect(UINT id, const char* text);
TV_INTERNAL char* PORTING_TextField(UINT id, int* width);
