// Reading and writing the configuration file: the profile access helpers,
// the main settings sections, and the window, bar and colour sections.
#pragma once

#include "tnsettings.h"

#include <platform/types.h>

// Profile access. A null section is the main section; the file is always
// setting 1.
TV_INTERNAL DWORD PREFERIO_GetProfileString(const char* section, const char* key, const char* defaultText,
                                            char* buffer, DWORD size);
// The key name comes from the string table, cut to 79 characters. An id missing there becomes an
// empty key and not a null one, so it does not ask for the list of keys.
TV_INTERNAL DWORD PREFERIO_GetProfileStringById(const char* section, UINT keyId, const char* defaultText,
                                                char* buffer, DWORD size);
TV_INTERNAL DWORD PREFERIO_GetProfileStringByIds(const char* section, UINT keyId, UINT defaultId, char* buffer,
                                                 DWORD size);
// A missing section id gives an empty section name, which is not the same as the null that selects
// the main section.
TV_INTERNAL DWORD PREFERIO_GetSectionStringByIds(UINT sectionId, UINT keyId, UINT defaultId, char* buffer,
                                                 DWORD size);
// With no file named, the answer is defaultValue.
TV_INTERNAL int PREFERIO_GetProfileInt(const char* section, const char* key, int defaultValue);
TV_INTERNAL int PREFERIO_GetProfileIntById(const char* section, UINT keyId, int defaultValue);
// If setting 1 is empty, the user is asked for a file name first, and the answer is kept in
// setting 1. Returns FALSE when none is given.
TV_INTERNAL BOOL PREFERIO_WriteProfileString(const char* section, const char* key, const char* value);
TV_INTERNAL BOOL PREFERIO_WriteProfileStringById(const char* section, UINT keyId, const char* value);
TV_INTERNAL BOOL PREFERIO_WriteProfileTextByIds(const char* section, UINT keyId, UINT valueId);
// Unlike the text writer it does not ask for a file: with none named it returns FALSE and writes
// nothing.
TV_INTERNAL BOOL PREFERIO_WriteProfileInt(const char* section, const char* key, int value);
TV_INTERNAL BOOL PREFERIO_WriteProfileIntById(const char* section, UINT keyId, int value);
// Returns the number of characters copied, at most size - 1. A missing id gives 0 and an empty
// buffer, just as an empty string does.
TV_INTERNAL int PREFERIO_LoadAppString(UINT id, char* buffer, int size);
// Tells whether the default word holds, not whether something is on: 1 for a missing key, the
// default word or an unknown word, and 0 only for the other word. The file argument is not used.
TV_INTERNAL int PREFERIO_ReadToggle(const char* file, const char* section, UINT keyId, UINT defaultId, UINT otherId);
TV_INTERNAL int PREFERIO_ReadToggleText(const char* section, const char* key, const char* defaultWord,
                                        const char* otherWord);
// Kind picks the default and the other word: 0 is yes/no, 1 no/yes, 2 off/on, 4 takes word1 and
// word2, and the rest are on/off. So with kind 1 a missing key gives 1, which means "no".
TV_INTERNAL int PREFERIO_IsToggleOn(int kind, const char* section, UINT keyId, UINT word1, UINT word2);
// Has no words of its own to pass, so kind 4 is treated as on/off here.
TV_INTERNAL int PREFERIO_IsToggleOnText(int kind, const char* section, const char* key);
// A sectionId of 0 selects the main section.
TV_INTERNAL int PREFERIO_ReadPrefToggle(UINT sectionId, UINT keyId, int defaultValue);
// Creates the named configuration file, readable by its owner only, when it
// does not exist yet: it holds the scrambled password.
TV_INTERNAL bool PREFERIO_EnsureConfigFile();

// Emulation names.
TV_INTERNAL int PREFERIO_FindEmulation(const char* name);
TV_INTERNAL void PREFERIO_SetEmulationDirect(int index);

// The main sections.
TV_INTERNAL int PREFERIO_CheckConfigFile(HWND window, const char* path);
TV_INTERNAL void PREFERIO_WriteConfigStamp();
TV_INTERNAL int PREFERIO_ReadSettings(HWND window);
TV_INTERNAL void PREFERIO_ReadOptionBits();
TV_INTERNAL int PREFERIO_WriteSettings(HWND window);
TV_INTERNAL int PREFERIO_ReadSerialSettings(const char* section, TNSERIALBLOCK* serial, TNDIALBLOCK* dial);
TV_INTERNAL int PREFERIO_WriteSerialSettings(HWND window, const char* section, const TNSERIALBLOCK* serial,
                                             const TNDIALBLOCK* dial);
TV_INTERNAL int PREFERIO_ReadRloginSettings(const char* section, TNRLOGINBLOCK* block);
TV_INTERNAL int PREFERIO_WriteRloginSettings(HWND window, const char* section, const TNRLOGINBLOCK* block);

// Window, bar and colour sections.
TV_INTERNAL int PREFERIO_ReadBarSettings(HWND window, const char* path);
TV_INTERNAL void PREFERIO_WriteBarSettings();
TV_INTERNAL int PREFERIO_ReadColorSection(void* active, void* defaults, const char* section, UINT firstId,
                                          UINT lastId);
TV_INTERNAL void PREFERIO_WriteColorSection(void* active, const char* section, UINT firstId, UINT lastId);
TV_INTERNAL void PREFERIO_WriteColorSections();
TV_INTERNAL const char* PREFERIO_NextToken(const char* text, char* word);
TV_INTERNAL void PREFERIO_RestoreWindowAndPad(HWND window);
TV_INTERNAL void PREFERIO_RestoreWindowState(HWND window);
TV_INTERNAL void PREFERIO_RestoreWindowRect(HWND window);
TV_INTERNAL void PREFERIO_SaveWindowRect(HWND window);
TV_INTERNAL void PREFERIO_SaveWindowState(HWND window);
TV_INTERNAL void PREFERIO_SaveFont(const TNLOGFONT* font);
TV_INTERNAL void PREFERIO_ReadToolBarPlacement(INT* record);
TV_INTERNAL void PREFERIO_WriteToolBarPlacement(const INT* record);
// The button-pad section suffix of an emulation name ("VT", "WYSE", "ANSI-").
TV_INTERNAL void PREFERIO_PadSuffix(const char* emulationName, char* suffix, int size);
TV_INTERNAL void PREFERIO_SaveButtonPad();
