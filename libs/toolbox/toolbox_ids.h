// String ids of tvtoolbox's own string table.
#pragma once

// Library-id table: base of the name kind plus the id.
#define IDS_LIBRARY_WIN16 40000
#define IDS_LIBRARY_WIN16_DEBUG 40500
#define IDS_LIBRARY_WIN32 41000
#define IDS_LIBRARY_WIN32_DEBUG 41500

// Toggle words of the profile utilities.
#define IDS_TOGGLE_YES 1100
#define IDS_TOGGLE_NO 1101
#define IDS_TOGGLE_ON 1102
#define IDS_TOGGLE_OFF 1103
#define IDS_TOGGLE_ZERO 1104
#define IDS_TOGGLE_ONE 1105
#define IDS_TOGGLE_FALSE 1106
#define IDS_TOGGLE_TRUE 1107

// Title of the error reporter's boxes.
#define IDS_ERROR_TITLE 1200
