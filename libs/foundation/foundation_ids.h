// String ids of tvfoundation's own string table.
#pragma once

#include "include/foundation/foundation_strings.h"
#define IDS_FOUND_SAVE_CHANGES 14
// 1000 + a file exception's cause (1 to 14).
#define IDS_FOUND_FILE_ERROR_BASE 1000
// The animator's own frames (four 32 x 32 bitmaps, 16 colours).
#define IDB_FOUND_BUSY_FIRST 108
#define IDB_FOUND_BUSY_COUNT 4
