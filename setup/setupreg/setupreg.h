// The inside of tvsetupreg: one parsed script section and the steps that
// read, carry out and undo it.
#pragma once

#include <platform/win32.h>

#include "setupvalues.h"

#include <string>

// One section of a setup script, cleared before each section is read.
struct SETUPACTION {
    INT actionType;  // SETUP_STORE ...
    INT registryFlag;  // 1 for STORE, 2 for DELETE, else 0
    CHAR file[setupreg::kFieldSize];
    INT pathType;  // SETUP_PATH_WINDOWS ...
    CHAR section[setupreg::kFieldSize];
    HKEY rootKey;  // STORE and DELETE only
    CHAR key[setupreg::kFieldSize];
    CHAR valueName[setupreg::kFieldSize];
    DWORD valueType;  // REG_SZ, REG_BINARY or REG_DWORD; STORE and DELETE only
    CHAR value[setupreg::kFieldSize];  // after macro expansion
    CHAR insEntry[setupreg::kFieldSize];  // DLL only
    CHAR unInsEntry[setupreg::kFieldSize];  // DLL only
};
static_assert(sizeof(SETUPACTION::file) == 260 && sizeof(SETUPACTION::unInsEntry) == 260);

enum : INT { SETUP_STORE = 0, SETUP_DLL = 1, SETUP_DELETE = 2, SETUP_INI = 3 };
enum : INT { SETUP_PATH_WINDOWS = 0, SETUP_PATH_SYSTEM = 1, SETUP_PATH_OTHER = 2 };

namespace setupreg {

// The library's module (its folder holds the scripts, its strings the words).
HMODULE Module();
std::string Text(UINT id);

// Reads section "ACTION_nnn" of the script file; false when it is missing
// or has no keys. With countOnly nothing else is read.
bool ReadAction(int number, SETUPACTION* action, const std::string& file, bool countOnly);

// Carries out one action, or undoes it; the result tells the first thing
// that failed (S_OK also when there was nothing to do).
HRESULT CarryOut(const SETUPACTION& action);
HRESULT Undo(const SETUPACTION& action);

// The macro values the scripts may use: %WINDOWS%, %SYSTEM%, %TEMP%,
// %TRVC% and environment variables.
bool ResolveMacro(const std::string& name, std::string* value);

// Keys that registration made and that did not exist before: only those
// are deleted as a tree when a STORE is undone.
bool RecordCreatedKey(HKEY root, const std::string& key);
bool WasCreatedKey(HKEY root, const std::string& key);
void ForgetCreatedKeys(HKEY root, const std::string& key);

}  // namespace setupreg
