// The most recently used script files: up to nine, the newest first, kept
// in section "Recent File List" of the configuration file and offered as
// the numbered items 319-327 after every "&Start Recording..." item.
#pragma once

#include <platform/types.h>
#include <platform/user.h>

constexpr int TTVRU_MAX = 9;

TV_INTERNAL int TTVRU_Init();
// 0 (nothing read) when no configuration file is named.
TV_INTERNAL int TTVRU_Load();
// A stored value "path,mode" into its file and mode text. The mode follows
// the last comma, and only when it is a number: a path may hold commas.
TV_INTERNAL int TTVRU_SplitEntry(const char* text, char* file, int fileSize, char* mode, int modeSize);
TV_INTERNAL int TTVRU_Save();
TV_INTERNAL int TTVRU_Free();
TV_INTERNAL int TTVRU_Find(const char* file, int* index);
TV_INTERNAL int TTVRU_Add(const char* file);
TV_INTERNAL int TTVRU_GetName(char* buffer, int size, int n);
TV_INTERNAL int TTVRU_GetMode(int* mode, int n);
TV_INTERNAL int TTVRU_Count();
TV_INTERNAL int TTVRU_BuildMenu(HMENU unused);
